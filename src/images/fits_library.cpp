/*
 * Loads the cfitsio shared library on first use and fills one process-wide FitsLibrary with its
 * function pointers; std::call_once makes every later call, from any thread, return the same
 * pointer or the same error text.
 */
#include "images/fits_library.h"

#include <mutex>

#include "base/shared_library.h"

namespace norvala {

Result<const FitsLibrary*> FitsLibrary::Load() {
  static std::once_flag once;
  static FitsLibrary library;
  static const FitsLibrary* loaded = nullptr;
  static std::string loadError;
  std::call_once(once, [] {
    Result<void*> opened = OpenSharedLibrary("libcfitsio.so.10");
    if (!opened.ok()) {
      loadError = opened.error();
      return;
    }
    void* handle = opened.value();
    FitsLibrary& l = library;
    // The && chain stops at the first missing symbol; loaded then stays null, so a half-filled
    // table is never handed out.
    const bool all = FindSymbol(handle, "ffimem", l.create_memfile) && FindSymbol(handle, "ffcrim", l.create_img) &&
                     FindSymbol(handle, "ffpdat", l.write_date) && FindSymbol(handle, "ffukys", l.update_key_str) &&
                     FindSymbol(handle, "ffuky", l.update_key) && FindSymbol(handle, "ffppr", l.write_img) &&
                     FindSymbol(handle, "ffghadll", l.get_hduaddrll) && FindSymbol(handle, "ffclos", l.close_file) &&
                     FindSymbol(handle, "ffgerr", l.get_errstatus);
    if (!all) {
      loadError = "libcfitsio.so.10 lacks a function this program needs";
      return;
    }
    loaded = &library;  // the library stays loaded until the program ends
  });
  if (loaded == nullptr) return Failure{loadError, 0};
  return loaded;
}

}  // namespace norvala
