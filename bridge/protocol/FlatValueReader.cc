/*
 * Parses a flat JSON list one item at a time, with a single cursor `pos_` into the borrowed text.
 * The constructor checks for the opening bracket and steps past it. Each read looks at the next
 * character to pick the string, tag, literal or number path, then hands its success to Finish.
 * Finish steps over a following comma, or sets `failed_` so that AtEnd stays true from then on.
 */
#include "bridge/protocol/FlatValueReader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "bridge/protocol/WireText.h"

namespace nimbral {
namespace wire {

namespace {
enum Tag { kUndefined = 0, kObject, kNaN, kInfinity, kMinusInfinity, kMinusZero, kTagCount };
}  // namespace

FlatValueReader::FlatValueReader(const std::string& json) : json_(json) {
  // Empty text, or text that does not open with '[', fails at once, so AtEnd is already true
  // before the first read.
  if (json_.empty() || json_[0] != '[') {
    failed_ = true;
  } else {
    pos_ = 1;
  }
}

bool FlatValueReader::Finish(bool read) {
  if (!read) {
    failed_ = true;
    return false;
  }
  // Exactly one comma is skipped and no whitespace, so items must follow each other with nothing
  // else between them.
  if (pos_ < json_.size() && json_[pos_] == ',') ++pos_;
  return true;
}

bool FlatValueReader::ReadKey(std::string* key) {
  key->clear();
  // A key must be a JSON string; anything else fails the whole reader, not just this read.
  return Finish(!AtEnd() && json_[pos_] == '"' && JsonToWireText(json_, &pos_, key));
}

bool FlatValueReader::ReadValue(WireValue* value, bool* is_object) {
  *is_object = false;
  if (AtEnd()) return Finish(false);
  switch (json_[pos_]) {
    case '"': {
      std::string text;
      if (!JsonToWireText(json_, &pos_, &text)) return Finish(false);
      *value = WireValue::String(std::move(text));
      return Finish(true);
    }
    case '[':
      return Finish(ReadTag(value, is_object));
    case 't':
      *value = WireValue::Bool(true);
      return Finish(ReadLiteral("true"));
    case 'f':
      *value = WireValue::Bool(false);
      return Finish(ReadLiteral("false"));
    case 'n':
      *value = WireValue::Null();
      return Finish(ReadLiteral("null"));
    default:
      return Finish(ReadNumber(value));
  }
}

bool FlatValueReader::ReadTag(WireValue* value, bool* is_object) {
  // A tag is exactly one digit and then ']': for "[2]", tag 2 gives NaN and `pos_` advances by 3,
  // while "[12]" fails because `pos_ + 2` holds '2', not ']'.
  if (pos_ + 2 >= json_.size() || json_[pos_ + 2] != ']') return false;
  int tag = json_[pos_ + 1] - '0';
  if (tag < 0 || tag >= kTagCount) return false;
  pos_ += 3;
  switch (tag) {
    case kUndefined:
      *value = WireValue::Undefined();
      return true;
    case kObject:
      *is_object = true;
      return true;
    case kNaN:
      *value = WireValue::Number(std::numeric_limits<double>::quiet_NaN());
      return true;
    case kInfinity:
      *value = WireValue::Number(std::numeric_limits<double>::infinity());
      return true;
    case kMinusInfinity:
      *value = WireValue::Number(-std::numeric_limits<double>::infinity());
      return true;
    // Only kMinusZero reaches here, since the range check above admits tags 0 to 5.
    default:
      *value = WireValue::Number(-0.0);
      return true;
  }
}

bool FlatValueReader::ReadNumber(WireValue* value) {
  // JSON numbers are the shortest text that reads back as the same double, so
  // reading them with from_chars (locale-free, correctly rounded) is exact.
  double number = 0;
  const char* begin = json_.data() + pos_;
  auto [end, error] = std::from_chars(begin, json_.data() + json_.size(), number);
  // Non-finite numbers are refused because NaN and the infinities arrive only as tags. On failure
  // `pos_` does not move.
  if (error != std::errc() || !std::isfinite(number)) return false;
  pos_ += static_cast<size_t>(end - begin);
  *value = WireValue::Number(number);
  return true;
}

bool FlatValueReader::ReadLiteral(const char* literal) {
  size_t length = std::strlen(literal);
  if (json_.compare(pos_, length, literal) != 0) return false;
  pos_ += length;
  return true;
}

}  // namespace wire
}  // namespace nimbral
