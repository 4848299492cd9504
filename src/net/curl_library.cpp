/*
 * Loads libcurl while the program runs and fills a table of function pointers. Only the first call
 * to Load does the work, inside std::call_once; every later call returns the same table or the
 * same error. Loading fails if the library is missing, lacks any listed function, cannot be
 * globally initialised, or refuses the options that limit protocols. The handle is never closed,
 * so the pointers stay valid for the rest of the program.
 */
#include "net/curl_library.h"

#include <mutex>

#include "base/shared_library.h"

namespace norvala {

Result<const CurlLibrary*> CurlLibrary::Load() {
  // These statics are shared by all callers. call_once makes concurrent first calls wait for the
  // single load instead of repeating it.
  static std::once_flag once;
  static CurlLibrary library;
  static const CurlLibrary* loaded = nullptr;
  static std::string loadError;
  std::call_once(once, [] {
    Result<void*> opened = OpenSharedLibrary("libcurl.so.4");
    if (!opened.ok()) {
      loadError = opened.error();
      return;
    }
    void* handle = opened.value();
    CurlLibrary& l = library;
    // && stops at the first missing symbol. Pointers found before it stay filled, but loaded stays
    // null, so the table is never handed out.
    const bool all = FindSymbol(handle, "curl_global_init", l.global_init) &&
                     FindSymbol(handle, "curl_easy_init", l.easy_init) &&
                     FindSymbol(handle, "curl_easy_setopt", l.easy_setopt) &&
                     FindSymbol(handle, "curl_easy_getinfo", l.easy_getinfo) &&
                     FindSymbol(handle, "curl_easy_cleanup", l.easy_cleanup) &&
                     FindSymbol(handle, "curl_easy_strerror", l.easy_strerror) &&
                     FindSymbol(handle, "curl_slist_append", l.slist_append) &&
                     FindSymbol(handle, "curl_slist_free_all", l.slist_free_all) &&
                     FindSymbol(handle, "curl_multi_init", l.multi_init) &&
                     FindSymbol(handle, "curl_multi_setopt", l.multi_setopt) &&
                     FindSymbol(handle, "curl_multi_add_handle", l.multi_add_handle) &&
                     FindSymbol(handle, "curl_multi_remove_handle", l.multi_remove_handle) &&
                     FindSymbol(handle, "curl_multi_perform", l.multi_perform) &&
                     FindSymbol(handle, "curl_multi_poll", l.multi_poll) &&
                     FindSymbol(handle, "curl_multi_wakeup", l.multi_wakeup) &&
                     FindSymbol(handle, "curl_multi_info_read", l.multi_info_read) &&
                     FindSymbol(handle, "curl_multi_cleanup", l.multi_cleanup);
    if (!all) {
      loadError = "libcurl.so.4 is too old (curl 7.85 or later is needed)";
      return;
    }
    // Global initialisation runs only here, once per process, before any easy or multi handle
    // exists.
    if (l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      loadError = "libcurl could not be initialised";
      return;
    }
    // An older libcurl takes the functions above but not the options that
    // keep it to http and https: it is refused rather than left unlimited.
    CURL* probe = l.easy_init();
    const bool limited = probe != nullptr && l.easy_setopt(probe, CURLOPT_PROTOCOLS_STR, kWebProtocols) == CURLE_OK &&
                         l.easy_setopt(probe, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols) == CURLE_OK;
    if (probe != nullptr) l.easy_cleanup(probe);
    if (!limited) {
      loadError = "libcurl.so.4 cannot be limited to http and https (curl 7.85 or later is needed)";
      return;
    }
    loaded = &library;  // the library stays loaded until the program ends
  });
  // loadError is written only inside call_once, so every caller after a failed load receives the
  // same message.
  if (loaded == nullptr) return Failure{loadError, 0};
  return loaded;
}

}  // namespace norvala
