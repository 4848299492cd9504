#pragma once
// cfitsio, loaded at the first FITS file written (dlopen of libcfitsio.so.10):
// a run that writes no FITS file never maps it, nor the libraries it pulls in
// (curl, krb5, ldap). The types and constants come from the development
// headers; only the functions used here are looked up.

#include <fitsio.h>

#include <string>

#include "base/result.h"

namespace norvala {

struct FitsLibrary {
  decltype(&ffimem) create_memfile = nullptr;
  decltype(&ffcrim) create_img = nullptr;
  decltype(&ffpdat) write_date = nullptr;
  decltype(&ffukys) update_key_str = nullptr;
  decltype(&ffuky) update_key = nullptr;
  decltype(&ffppr) write_img = nullptr;
  decltype(&ffghadll) get_hduaddrll = nullptr;
  decltype(&ffclos) close_file = nullptr;
  decltype(&ffgerr) get_errstatus = nullptr;

  // The library, loaded once, or why it cannot be.
  static Result<const FitsLibrary*> Load();
};

}  // namespace norvala
