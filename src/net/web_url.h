#pragma once
// The URLs this program sends to: well-formed http:// and https:// URLs
// with a host, and nothing else. libcurl speaks many other protocols
// (gopher, file, ftp, dict, telnet ...), with which a URL could read local
// files or write raw bytes to any service the machine reaches; a URL that
// does not parse would stay queued for ever. So every URL a user gives is
// checked here before anything is queued, and every URL shown is shown
// with its password masked.

#include <string>
#include <string_view>

#include "base/result.h"

namespace norvala {

struct WebUrl {
  std::string scheme;  // "http" or "https", in lower case
  std::string host;    // as written; an IPv6 address without its brackets
  int port = 0;        // 0 when the URL names none
};

// The URL's parts, or why it is not one this program sends to. The reason
// names the URL (password masked, control bytes escaped) and says that only
// http and https URLs are accepted: "gopher://h/x: only http and https URLs
// are accepted (the scheme is gopher)".
Result<WebUrl> ParseWebUrl(std::string_view url);

// The URL with the password of its user part, when it has one, written as
// "***": "http://alice:***@host/". Any text is masked as well as it can be,
// a URL that does not parse included.
std::string MaskedUrl(std::string_view url);

// Whether a text may go in an HTTP header: no control byte (a CR LF would
// start a header of its own).
bool FitsInHeader(std::string_view value);

}  // namespace norvala
