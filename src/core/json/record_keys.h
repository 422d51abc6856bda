// The records a type carries across the wire, each with its keys in declaration order, read
// from the records' own fields(): what `grainledger-cli commands --records` lists.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/json/json_record.h"

namespace gl::json {

struct RecordKeys {
  std::string name;
  std::vector<std::string> keys;
  bool operator==(const RecordKeys&) const = default;
};

template <class T>
struct RecordsOf {
  /// Adds T's record (when T is one) and the records of its fields, each once.
  static void collect(std::vector<RecordKeys>& out) {
    if constexpr (IsRecord<T>::value) {
      RecordKeys record{std::string(Record<T>::kName), {}};
      std::apply([&](const auto&... f) { (record.keys.emplace_back(f.name), ...); },
                 Record<T>::fields());
      for (const auto& seen : out) {
        if (seen == record) return;
      }
      out.push_back(std::move(record));
      std::apply(
          [&](const auto&... f) {
            (RecordsOf<typename std::decay_t<decltype(f)>::Member>::collect(out), ...);
          },
          Record<T>::fields());
    }
  }
};
template <class T>
struct RecordsOf<std::optional<T>> : RecordsOf<T> {};
template <class T>
struct RecordsOf<std::vector<T>> : RecordsOf<T> {};
template <class T>
struct RecordsOf<std::map<std::string, T>> : RecordsOf<T> {};

}  // namespace gl::json
