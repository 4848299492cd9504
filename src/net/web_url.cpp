#include "net/web_url.h"

#include <algorithm>

#include "base/path_text.h"

namespace norvala {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Whether every byte of text is one `allowed` takes or part of a %XX escape.
template <typename Allowed>
bool AllOf(std::string_view text, Allowed allowed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
      i += 2;
    } else if (!allowed(text[i])) {
      return false;
    }
  }
  return true;
}

bool IsHostByte(char c) { return IsUnreserved(c) || IsSubDelim(c); }
bool IsUserByte(char c) { return IsUnreserved(c) || IsSubDelim(c) || c == ':'; }
bool IsPathByte(char c) { return IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@' || c == '/' || c == '?'; }

// Where the user part and host of a URL begin and end, as far as the text
// shows them, whether or not it parses.
struct Authority {
  std::size_t begin = 0;
  std::size_t end = 0;
};

Authority FindAuthority(std::string_view url) {
  const auto scheme = url.find("://");
  Authority a;
  a.begin = scheme == std::string_view::npos ? 0 : scheme + 3;
  a.end = std::min(url.find_first_of("/?#", a.begin), url.size());
  return a;
}

}  // namespace

std::string MaskedUrl(std::string_view url) {
  const Authority a = FindAuthority(url);
  const std::string_view authority = url.substr(a.begin, a.end - a.begin);
  // The last "@" ends the user part: a password may hold a raw one.
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  const auto colon = authority.find(':');
  if (colon == std::string_view::npos || colon > at || colon + 1 == at) return std::string(url);
  std::string masked(url.substr(0, a.begin + colon + 1));
  masked += "***";
  masked += url.substr(a.begin + at);
  return masked;
}

Result<WebUrl> ParseWebUrl(std::string_view url) {
  const auto refuse = [url](const std::string& why) {
    return Failure{PrintablePath(MaskedUrl(url)) + ": only http and https URLs are accepted (" + why + ")", 0};
  };
  if (url.empty()) return refuse("it is empty");
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u == ' ') return refuse("it holds a space");
    if (u < 0x20 || u == 0x7f) return refuse("it holds a control character");
    if (u >= 0x80) return refuse("it holds a byte outside ASCII: write it as %XX");
  }

  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ":".
  const auto colon = url.find(':');
  const bool hasScheme =
      colon != std::string_view::npos && colon > 0 && IsAlpha(url[0]) &&
      std::all_of(url.begin() + 1, url.begin() + static_cast<std::ptrdiff_t>(colon),
                  [](char c) { return IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.'; });
  if (!hasScheme) return refuse("it has no scheme");
  WebUrl parsed;
  for (const char c : url.substr(0, colon)) parsed.scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (parsed.scheme != "http" && parsed.scheme != "https") return refuse("the scheme is " + parsed.scheme);
  if (url.substr(colon, 3) != "://") return refuse("it has no host");

  const Authority a = FindAuthority(url);
  std::string_view hostPort = url.substr(a.begin, a.end - a.begin);
  if (const auto at = hostPort.rfind('@'); at != std::string_view::npos) {
    if (!AllOf(hostPort.substr(0, at), IsUserByte)) return refuse("its user part does not parse");
    hostPort.remove_prefix(at + 1);
  }
  std::string_view port;
  if (!hostPort.empty() && hostPort.front() == '[') {
    const auto close = hostPort.find(']');
    if (close == std::string_view::npos) return refuse("its host has a \"[\" without \"]\"");
    const std::string_view address = hostPort.substr(1, close - 1);
    const bool ipv6 = address.find(':') != std::string_view::npos &&
                      std::all_of(address.begin(), address.end(),
                                  [](char c) { return IsHex(c) || c == ':' || c == '.'; });
    if (!ipv6) return refuse("its host is no IPv6 address");
    parsed.host = std::string(address);
    const std::string_view after = hostPort.substr(close + 1);
    if (!after.empty() && after.front() != ':') return refuse("its host does not parse");
    if (!after.empty()) port = after.substr(1);
    if (!after.empty() && port.empty()) return refuse("its port is empty");
  } else {
    const auto portColon = hostPort.find(':');
    const std::string_view host = hostPort.substr(0, portColon);
    if (host.empty()) return refuse("it has no host");
    if (!AllOf(host, IsHostByte)) return refuse("its host does not parse");
    parsed.host = std::string(host);
    if (portColon != std::string_view::npos) {
      port = hostPort.substr(portColon + 1);
      if (port.empty()) return refuse("its port is empty");
    }
  }
  if (!port.empty()) {
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit)) return refuse("its port is no number");
    int value = 0;
    for (const char c : port) value = value * 10 + (c - '0');
    if (value < 1 || value > 65535) return refuse("its port is not from 1 to 65535");
    parsed.port = value;
  }

  // Path and query; a fragment after one "#", which is never sent.
  std::string_view rest = url.substr(a.end);
  const auto hash = rest.find('#');
  const std::string_view fragment = hash == std::string_view::npos ? std::string_view() : rest.substr(hash + 1);
  rest = rest.substr(0, hash);
  if (!AllOf(rest, IsPathByte) || !AllOf(fragment, IsPathByte)) return refuse("its path or query does not parse");
  return parsed;
}

bool FitsInHeader(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

}  // namespace norvala
