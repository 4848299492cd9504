#include "net/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace norvala {

namespace {

template <typename F>
bool Find(void* handle, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(handle, name));
  return out != nullptr;
}

}  // namespace

const CurlLibrary* CurlLibrary::Load(std::string& error) {
  static std::once_flag once;
  static CurlLibrary library;
  static const CurlLibrary* loaded = nullptr;
  static std::string loadError;
  std::call_once(once, [] {
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      loadError = std::string("cannot load libcurl.so.4: ") + (why != nullptr ? why : "not found");
      return;
    }
    CurlLibrary& l = library;
    const bool all = Find(handle, "curl_global_init", l.global_init) && Find(handle, "curl_easy_init", l.easy_init) &&
                     Find(handle, "curl_easy_setopt", l.easy_setopt) &&
                     Find(handle, "curl_easy_getinfo", l.easy_getinfo) &&
                     Find(handle, "curl_easy_cleanup", l.easy_cleanup) &&
                     Find(handle, "curl_easy_strerror", l.easy_strerror) &&
                     Find(handle, "curl_slist_append", l.slist_append) &&
                     Find(handle, "curl_slist_free_all", l.slist_free_all) &&
                     Find(handle, "curl_multi_init", l.multi_init) &&
                     Find(handle, "curl_multi_setopt", l.multi_setopt) &&
                     Find(handle, "curl_multi_add_handle", l.multi_add_handle) &&
                     Find(handle, "curl_multi_remove_handle", l.multi_remove_handle) &&
                     Find(handle, "curl_multi_perform", l.multi_perform) &&
                     Find(handle, "curl_multi_poll", l.multi_poll) &&
                     Find(handle, "curl_multi_wakeup", l.multi_wakeup) &&
                     Find(handle, "curl_multi_info_read", l.multi_info_read) &&
                     Find(handle, "curl_multi_cleanup", l.multi_cleanup);
    if (!all) {
      loadError = "libcurl.so.4 is too old (curl 7.68 or later is needed)";
      return;
    }
    if (l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      loadError = "libcurl could not be initialised";
      return;
    }
    loaded = &library;  // the library stays loaded until the program ends
  });
  if (loaded == nullptr) error = loadError;
  return loaded;
}

}  // namespace norvala
