// Filling "{}" holes.
#include "core/text/fill.h"

namespace gl {

// Works by offsets into the pattern: in "a {} b" the hole is at 2 and `from` moves to 4, leaving "
// b" as the tail. Values beyond the last hole are dropped.
std::string fill_values(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size());
  auto value = values.begin();
  std::size_t from = 0;
  for (std::size_t hole = pattern.find("{}");
       hole != std::string_view::npos && value != values.end(); hole = pattern.find("{}", from)) {
    out.append(pattern.substr(from, hole - from)).append(*value++);
    from = hole + 2;
  }
  out.append(pattern.substr(from));
  return out;
}

}  // namespace gl
