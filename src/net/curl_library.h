#pragma once
// libcurl, loaded at the first use (dlopen of libcurl.so.4): a decoder that
// forwards nothing never maps it. The types and constants come from the
// development headers; only the few functions used here are looked up.
// Every request, and any redirect, is limited to http and https
// (CURLOPT_PROTOCOLS_STR, curl 7.85): a library that cannot be so limited
// is not used.

#include <curl/curl.h>

#include <string>

#include "base/result.h"

namespace norvala {

// The protocols a request may speak, for CURLOPT_PROTOCOLS_STR and
// CURLOPT_REDIR_PROTOCOLS_STR.
inline constexpr const char* kWebProtocols = "http,https";

struct CurlLibrary {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_setopt) multi_setopt = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;

  // The library, loaded and initialised once, or why it cannot be (not
  // installed, too old, or unable to be limited to http and https).
  static Result<const CurlLibrary*> Load();
};

}  // namespace norvala
