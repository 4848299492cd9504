/*
 * Loads a shared library with every symbol bound at once, and turns a dlopen failure into a
 * Failure whose errno is 0.
 */
#include "base/shared_library.h"

namespace norvala {

Result<void*> OpenSharedLibrary(const char* soname) {
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) return handle;
  const char* why = ::dlerror();
  return Failure{std::string("cannot load ") + soname + ": " + (why != nullptr ? why : "not found"), 0};
}

}  // namespace norvala
