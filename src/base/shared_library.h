#pragma once
// Libraries that only one output needs (cfitsio, libcurl) are opened at
// their first use with dlopen, so that a run which never needs them never
// maps them, nor what they pull in.

#include <dlfcn.h>

#include <string>

#include "base/result.h"

namespace norvala {

// Opens the library by its soname, its symbols kept to itself; the failure
// reads "cannot load SONAME: why".
Result<void*> OpenSharedLibrary(const char* soname);

// Looks a function up by name into `out`; false when the library lacks it.
template <typename F>
bool FindSymbol(void* handle, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(handle, name));
  return out != nullptr;
}

}  // namespace norvala
