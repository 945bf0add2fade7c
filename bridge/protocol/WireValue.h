#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bridge/protocol/Limits.h"

namespace nimbral {
namespace wire {

struct WireProperty;

// A script value as it crosses the process boundary. Plain values travel by
// copy; functions, the global object and host-created objects travel as
// references (ids valid within the message's connection and context).
struct WireValue {
  enum class Type : uint8_t {
    kUndefined = 0,
    kNull = 1,
    kFalse = 2,
    kTrue = 3,
    kInt = 4,            // int32
    kDouble = 5,         // any other number
    kString = 6,         // WTF-8 text (see WireText.h): any script string, exactly
    kArray = 7,          // items
    kObject = 8,         // plain object: props in key order
    kPageFunction = 9,   // id: a script function kept by the web process
    kGlobal = 10,        // the context's global object
    kHostObject = 11,    // id + props: an object served by the host
    kHostFunction = 12,  // id + text (function name): a function served by the host
    kDate = 13,          // double_value: milliseconds since 1970-01-01 UTC (NaN: invalid date)
  };

  Type type = Type::kUndefined;
  int32_t int_value = 0;
  double double_value = 0;
  uint32_t id = 0;
  std::string text;
  std::vector<WireValue> items;
  std::vector<WireProperty> props;

  static WireValue Undefined() { return WireValue(); }
  static WireValue Null();
  static WireValue Bool(bool value);
  static WireValue Int(int32_t value);
  // An int32-representable number (not -0) becomes kInt, anything else kDouble.
  static WireValue Number(double value);
  static WireValue Date(double milliseconds);
  static WireValue String(std::string value);
  static WireValue Array(std::vector<WireValue> items);
  static WireValue Reference(Type type, uint32_t id);
  // Connection-local ids (contexts, objects) travel as int32 fields.
  static WireValue Id(uint32_t id) { return Int(static_cast<int32_t>(id)); }

  bool is_bool() const { return type == Type::kTrue || type == Type::kFalse; }
  bool bool_value() const { return type == Type::kTrue; }
  bool is_number() const { return type == Type::kInt || type == Type::kDouble; }
  double number() const { return type == Type::kInt ? int_value : double_value; }
  bool is_id() const { return type == Type::kInt; }
  uint32_t as_id() const { return static_cast<uint32_t>(int_value); }
};

// Flags of one object property.
enum PropertyFlags : uint8_t {
  kReadOnly = 1,  // script cannot assign to it
  kAccessor = 2,  // served by the host object's accessor; carries no value
};

struct WireProperty {
  std::string key;
  uint8_t flags = 0;
  WireValue value;
};

// The fields of a message, moved in: a braced list would copy every value,
// and an argument can be a whole object graph.
template <typename... Values>
std::vector<WireValue> Fields(Values&&... values) {
  std::vector<WireValue> fields;
  fields.reserve(sizeof...(values));
  (fields.push_back(std::forward<Values>(values)), ...);
  return fields;
}

// Appends the encoding of `value` to `out`.
void EncodeValue(const WireValue& value, std::string* out);

// Reads values one after the other from a byte range it does not own.
class WireReader {
 public:
  WireReader(const char* data, size_t size) : data_(data), size_(size) {}

  // False (and the reader stays failed) on truncated, oversized, too deep or
  // otherwise malformed input.
  bool ReadValue(WireValue* value);
  bool at_end() const { return pos_ == size_; }
  bool failed() const { return failed_; }

 private:
  bool ReadValueAt(WireValue* value, int depth);
  bool ReadByte(uint8_t* byte);
  bool ReadU32(uint32_t* value);
  bool ReadText(std::string* text);
  bool ReadProps(std::vector<WireProperty>* props, int depth, bool allow_accessors);
  bool Fail();

  const char* data_;
  size_t size_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// Encodes a list of values (a message payload).
std::string EncodeValues(const std::vector<WireValue>& values);
// Decodes a whole payload; false unless every byte is one of `count` well-formed values.
bool DecodeValues(const char* data, size_t size, std::vector<WireValue>* values);

}  // namespace wire
}  // namespace nimbral
