#include "decoders/value_id.h"

namespace norvala {

std::string ValueIdentifier(std::string_view name) {
  std::string id;
  id.reserve(name.size());
  bool gap = false;  // other bytes since the last letter or digit
  for (const char c : name) {
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
      if (gap && !id.empty()) id += '_';
      gap = false;
      id += lower;
    } else {
      gap = true;
    }
  }
  return id;
}

}  // namespace norvala
