/*
 * Builds WireValue instances and turns lists of them into a byte string and back. Each value is a
 * one-byte type tag followed by its payload: integers as four little-endian bytes, text and lists
 * prefixed by a 32-bit count, and array items and property values written recursively. WireReader
 * reads that format back, checking each count against the bytes left before allocating, limiting
 * nesting depth, and recording the first failure so that every later read fails too.
 */
#include "bridge/protocol/WireValue.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace nimbral {
namespace wire {

namespace {

void PutU32(uint32_t value, std::string* out) {
  // Little-endian: 0x01020304 is written as 04 03 02 01.
  char bytes[4] = {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
                   static_cast<char>((value >> 16) & 0xff), static_cast<char>(value >> 24)};
  out->append(bytes, 4);
}

void PutText(const std::string& text, std::string* out) {
  PutU32(static_cast<uint32_t>(text.size()), out);
  out->append(text);
}

void PutProps(const std::vector<WireProperty>& props, std::string* out) {
  PutU32(static_cast<uint32_t>(props.size()), out);
  for (const WireProperty& prop : props) {
    PutText(prop.key, out);
    out->push_back(static_cast<char>(prop.flags));
    // An accessor property is written as key and flags only; the reader likewise expects no value
    // for it.
    if (!(prop.flags & kAccessor)) EncodeValue(prop.value, out);
  }
}

}  // namespace

WireValue WireValue::Null() {
  WireValue v;
  v.type = Type::kNull;
  return v;
}

WireValue WireValue::Bool(bool value) {
  WireValue v;
  v.type = value ? Type::kTrue : Type::kFalse;
  return v;
}

WireValue WireValue::Int(int32_t value) {
  WireValue v;
  v.type = Type::kInt;
  v.int_value = value;
  return v;
}

WireValue WireValue::Number(double value) {
  // A whole number in the int32 range becomes an int: 3.0 is sent as Int(3), while 1.5,
  // 2147483648.0, NaN and -0.0 stay doubles; -0.0 is kept apart because an int cannot carry its
  // sign.
  if (value >= -2147483648.0 && value <= 2147483647.0 && std::trunc(value) == value &&
      !(value == 0 && std::signbit(value))) {
    return Int(static_cast<int32_t>(value));
  }
  WireValue v;
  v.type = Type::kDouble;
  v.double_value = value;
  return v;
}

WireValue WireValue::Date(double milliseconds) {
  WireValue v;
  v.type = Type::kDate;
  v.double_value = milliseconds;
  return v;
}

WireValue WireValue::String(std::string value) {
  WireValue v;
  v.type = Type::kString;
  v.text = std::move(value);
  return v;
}

WireValue WireValue::Array(std::vector<WireValue> items) {
  WireValue v;
  v.type = Type::kArray;
  v.items = std::move(items);
  return v;
}

WireValue WireValue::Reference(Type type, uint32_t id) {
  WireValue v;
  v.type = type;
  v.id = id;
  return v;
}

void EncodeValue(const WireValue& value, std::string* out) {
  out->push_back(static_cast<char>(value.type));
  switch (value.type) {
    case WireValue::Type::kUndefined:
    case WireValue::Type::kNull:
    case WireValue::Type::kFalse:
    case WireValue::Type::kTrue:
    case WireValue::Type::kGlobal:
      return;
    case WireValue::Type::kInt:
      PutU32(static_cast<uint32_t>(value.int_value), out);
      return;
    case WireValue::Type::kDouble:
    case WireValue::Type::kDate: {
      uint64_t bits;
      // The IEEE bit pattern is copied out and sent low word first, so the exact bits, NaN
      // payloads included, cross unchanged.
      std::memcpy(&bits, &value.double_value, sizeof bits);
      PutU32(static_cast<uint32_t>(bits), out);
      PutU32(static_cast<uint32_t>(bits >> 32), out);
      return;
    }
    case WireValue::Type::kString:
      PutText(value.text, out);
      return;
    case WireValue::Type::kArray:
      PutU32(static_cast<uint32_t>(value.items.size()), out);
      for (const WireValue& item : value.items) EncodeValue(item, out);
      return;
    case WireValue::Type::kObject:
      PutProps(value.props, out);
      return;
    case WireValue::Type::kPageFunction:
      PutU32(value.id, out);
      return;
    case WireValue::Type::kHostObject:
      PutU32(value.id, out);
      PutProps(value.props, out);
      return;
    case WireValue::Type::kHostFunction:
      PutU32(value.id, out);
      PutText(value.text, out);
      return;
  }
}

std::string EncodeValues(const std::vector<WireValue>& values) {
  std::string out;
  for (const WireValue& value : values) EncodeValue(value, &out);
  return out;
}

bool DecodeValues(const char* data, size_t size, std::vector<WireValue>* values) {
  WireReader reader(data, size);
  values->clear();
  while (!reader.at_end()) {
    // Every value takes at least one byte, so this loop is bounded by `size`.
    values->emplace_back();
    // On failure `values` keeps the values read so far, the last of them partly filled.
    if (!reader.ReadValue(&values->back())) return false;
  }
  return true;
}

bool WireReader::Fail() {
  failed_ = true;
  return false;
}

bool WireReader::ReadByte(uint8_t* byte) {
  // failed_ is sticky: once a read fails every later read fails too, so callers can chain reads
  // and check once.
  if (failed_ || pos_ >= size_) return Fail();
  *byte = static_cast<uint8_t>(data_[pos_++]);
  return true;
}

bool WireReader::ReadU32(uint32_t* value) {
  // pos_ never passes size_, so this subtraction cannot wrap, and no pos_ + 4 is computed that
  // could overflow.
  if (failed_ || size_ - pos_ < 4) return Fail();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data_ + pos_);
  *value = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  pos_ += 4;
  return true;
}

bool WireReader::ReadText(std::string* text) {
  uint32_t length;
  if (!ReadU32(&length)) return false;
  // Compared against the bytes left instead of adding to pos_, so a length near 2^32 cannot wrap
  // past the check.
  if (length > size_ - pos_) return Fail();
  text->assign(data_ + pos_, length);
  pos_ += length;
  return true;
}

bool WireReader::ReadProps(std::vector<WireProperty>* props, int depth, bool allow_accessors) {
  uint32_t count;
  if (!ReadU32(&count)) return false;
  // Each property takes at least six bytes (length, flags, value tag).
  if (count > (size_ - pos_) / 6) return Fail();
  props->resize(count);
  for (WireProperty& prop : *props) {
    if (!ReadText(&prop.key) || !ReadByte(&prop.flags)) return false;
    if (prop.flags & ~(kReadOnly | kAccessor)) return Fail();
    if (prop.flags & kAccessor) {
      // Only kHostObject passes true here; an accessor carries no value, so prop.value stays
      // default.
      if (!allow_accessors) return Fail();
      continue;
    }
    if (!ReadValueAt(&prop.value, depth + 1)) return false;
  }
  return true;
}

bool WireReader::ReadValue(WireValue* value) { return ReadValueAt(value, 0); }

bool WireReader::ReadValueAt(WireValue* value, int depth) {
  // The top value is depth 0 and each array item or property value one deeper, so recursion stops
  // after kMaxDecodeDepth nested levels.
  if (depth > kMaxDecodeDepth) return Fail();
  uint8_t tag;
  if (!ReadByte(&tag)) return false;
  *value = WireValue();
  value->type = static_cast<WireValue::Type>(tag);
  switch (value->type) {
    case WireValue::Type::kUndefined:
    case WireValue::Type::kNull:
    case WireValue::Type::kFalse:
    case WireValue::Type::kTrue:
    case WireValue::Type::kGlobal:
      return true;
    case WireValue::Type::kInt: {
      uint32_t bits;
      if (!ReadU32(&bits)) return false;
      value->int_value = static_cast<int32_t>(bits);
      return true;
    }
    case WireValue::Type::kDouble:
    case WireValue::Type::kDate: {
      uint32_t low, high;
      if (!ReadU32(&low) || !ReadU32(&high)) return false;
      uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
      std::memcpy(&value->double_value, &bits, sizeof bits);
      return true;
    }
    case WireValue::Type::kString:
      return ReadText(&value->text);
    case WireValue::Type::kArray: {
      uint32_t count;
      if (!ReadU32(&count)) return false;
      // Each item needs at least its tag byte, so a count larger than the bytes left cannot be
      // valid.
      if (count > size_ - pos_) return Fail();  // at least one byte per item
      value->items.resize(count);
      for (WireValue& item : value->items) {
        if (!ReadValueAt(&item, depth + 1)) return false;
      }
      return true;
    }
    case WireValue::Type::kObject:
      return ReadProps(&value->props, depth, false);
    case WireValue::Type::kPageFunction:
      return ReadU32(&value->id);
    case WireValue::Type::kHostObject:
      return ReadU32(&value->id) && ReadProps(&value->props, depth, true);
    case WireValue::Type::kHostFunction:
      return ReadU32(&value->id) && ReadText(&value->text);
  }
  // A tag byte that names no type falls out of the switch and fails.
  return Fail();
}

}  // namespace wire
}  // namespace nimbral
