#pragma once
// Libraries that only one output needs (cfitsio, libcurl) are opened at
// their first use with dlopen, so that a run which never needs them never
// maps them, nor what they pull in.

#include <dlfcn.h>

#include <string>

namespace norvala {

// Opens the library by its soname, its symbols kept to itself; nullptr with
// `error` ("cannot load SONAME: why") when it cannot be.
void* OpenSharedLibrary(const char* soname, std::string& error);

// Looks a function up by name into `out`; false when the library lacks it.
template <typename F>
bool FindSymbol(void* handle, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(handle, name));
  return out != nullptr;
}

}  // namespace norvala
