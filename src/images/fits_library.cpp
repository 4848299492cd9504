#include "images/fits_library.h"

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

const FitsLibrary* FitsLibrary::Load(std::string& error) {
  static std::once_flag once;
  static FitsLibrary library;
  static const FitsLibrary* loaded = nullptr;
  static std::string loadError;
  std::call_once(once, [] {
    void* handle = ::dlopen("libcfitsio.so.10", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      loadError = std::string("cannot load libcfitsio.so.10: ") + (why != nullptr ? why : "not found");
      return;
    }
    FitsLibrary& l = library;
    const bool all = Find(handle, "ffimem", l.create_memfile) && Find(handle, "ffcrim", l.create_img) &&
                     Find(handle, "ffpdat", l.write_date) && Find(handle, "ffukys", l.update_key_str) &&
                     Find(handle, "ffuky", l.update_key) && Find(handle, "ffppr", l.write_img) &&
                     Find(handle, "ffghadll", l.get_hduaddrll) && Find(handle, "ffclos", l.close_file) &&
                     Find(handle, "ffgerr", l.get_errstatus);
    if (!all) {
      loadError = "libcfitsio.so.10 lacks a function this program needs";
      return;
    }
    loaded = &library;  // the library stays loaded until the program ends
  });
  if (loaded == nullptr) error = loadError;
  return loaded;
}

}  // namespace norvala
