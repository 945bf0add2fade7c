#pragma once

#include <cstddef>
#include <string>

#include "bridge/protocol/WireValue.h"

namespace nimbral {
namespace wire {

// Reads the JSON text the page's helper makes of an object's entries
// ([key, value, key, value, …]) or an array's items ([value, …]), so that a
// whole object crosses out of the script engine as one string instead of one
// engine call per value. A value is a JSON string, finite number, true, false
// or null, or a tag in brackets: [0] undefined, [1] the next of the values
// kept aside as objects, [2] NaN, [3] Infinity, [4] -Infinity, [5] -0.
// The text comes from an untrusted process: anything else ends the list.
class FlatValueReader {
 public:
  // Reads `json` in place: it must outlive the reader.
  explicit FlatValueReader(const std::string& json);
  explicit FlatValueReader(std::string&&) = delete;

  // True when the list has ended (or was not well formed).
  bool AtEnd() const { return failed_ || pos_ >= json_.size() || json_[pos_] == ']'; }

  bool ReadKey(std::string* key);
  // A plain value in `*value`, or `*is_object` for the next kept-aside object.
  bool ReadValue(WireValue* value, bool* is_object);

 private:
  bool ReadTag(WireValue* value, bool* is_object);
  bool ReadNumber(WireValue* value);
  bool ReadLiteral(const char* literal);
  bool Finish(bool read);  // steps over the separator after an item

  const std::string& json_;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace wire
}  // namespace nimbral
