#include "base/shared_library.h"

namespace norvala {

void* OpenSharedLibrary(const char* soname, std::string& error) {
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = std::string("cannot load ") + soname + ": " + (why != nullptr ? why : "not found");
  }
  return handle;
}

}  // namespace norvala
