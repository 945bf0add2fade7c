#include "core/JsonReader.h"

#include "bridge/protocol/Utf8.h"

namespace nimbral {
namespace {

constexpr int kMaxDepth = 256;

// Recursive-descent parser over one text; every Parse* leaves pos_ after what
// it consumed and answers false at the first error.
class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : text_(text) {}

  bool ParseTopObject(JsonStringMembers* members) {
    SkipWhitespace();
    if (!ParseObject(0, members)) return false;
    SkipWhitespace();
    return pos_ == text_.size();
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void SkipWhitespace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      ++pos_;
    }
  }

  bool Consume(char c) {
    if (AtEnd() || Peek() != c) return false;
    ++pos_;
    return true;
  }

  bool ConsumeWord(const char* word) {
    for (const char* p = word; *p; ++p) {
      if (!Consume(*p)) return false;
    }
    return true;
  }

  // `members` receives the string members when not null.
  bool ParseObject(int depth, JsonStringMembers* members) {
    if (depth >= kMaxDepth || !Consume('{')) return false;
    SkipWhitespace();
    if (Consume('}')) return true;
    for (;;) {
      std::string name;
      if (!ParseString(&name)) return false;
      SkipWhitespace();
      if (!Consume(':')) return false;
      SkipWhitespace();
      std::string value;
      bool is_string = false;
      if (!ParseValue(depth + 1, &value, &is_string)) return false;
      if (members) {
        if (is_string) {
          (*members)[name] = value;
        } else {
          members->erase(name);
        }
      }
      SkipWhitespace();
      if (Consume('}')) return true;
      if (!Consume(',')) return false;
      SkipWhitespace();
    }
  }

  bool ParseArray(int depth) {
    if (depth >= kMaxDepth || !Consume('[')) return false;
    SkipWhitespace();
    if (Consume(']')) return true;
    for (;;) {
      std::string ignored;
      bool is_string = false;
      if (!ParseValue(depth + 1, &ignored, &is_string)) return false;
      SkipWhitespace();
      if (Consume(']')) return true;
      if (!Consume(',')) return false;
      SkipWhitespace();
    }
  }

  bool ParseValue(int depth, std::string* string_value, bool* is_string) {
    *is_string = false;
    switch (Peek()) {
      case '{':
        return ParseObject(depth, nullptr);
      case '[':
        return ParseArray(depth);
      case '"':
        *is_string = true;
        return ParseString(string_value);
      case 't':
        return ConsumeWord("true");
      case 'f':
        return ConsumeWord("false");
      case 'n':
        return ConsumeWord("null");
      default:
        return ParseNumber();
    }
  }

  bool ConsumeDigits() {
    size_t start = pos_;
    while (Peek() >= '0' && Peek() <= '9') ++pos_;
    return pos_ > start;
  }

  bool ParseNumber() {
    Consume('-');
    if (Consume('0')) {
      // no further integer digits after a leading zero
    } else if (Peek() >= '1' && Peek() <= '9') {
      ConsumeDigits();
    } else {
      return false;
    }
    if (Consume('.') && !ConsumeDigits()) return false;
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (!Consume('+')) Consume('-');
      if (!ConsumeDigits()) return false;
    }
    return true;
  }

  bool ParseHex4(unsigned* value) {
    if (pos_ + 4 > text_.size()) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return false;
      }
      *value = (*value << 4) | digit;
    }
    return true;
  }

  // After a backslash and "u": one escape, or a surrogate pair of two escapes.
  bool ParseUnicodeEscape(std::string* out) {
    unsigned cp;
    if (!ParseHex4(&cp)) return false;
    if (IsLowSurrogate(cp)) return false;
    if (IsHighSurrogate(cp)) {
      unsigned low;
      if (!Consume('\\') || !Consume('u') || !ParseHex4(&low)) return false;
      if (!IsLowSurrogate(low)) return false;
      cp = CombineSurrogates(cp, low);
    }
    AppendUtf8(cp, out);
    return true;
  }

  bool ParseEscape(std::string* out) {
    char c = Peek();
    ++pos_;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        *out += c;
        return true;
      case 'b':
        *out += '\b';
        return true;
      case 'f':
        *out += '\f';
        return true;
      case 'n':
        *out += '\n';
        return true;
      case 'r':
        *out += '\r';
        return true;
      case 't':
        *out += '\t';
        return true;
      case 'u':
        return ParseUnicodeEscape(out);
      default:
        return false;
    }
  }

  // Copies one well-formed UTF-8 sequence of two to four bytes.
  bool CopyUtf8Sequence(std::string* out) {
    size_t end = pos_;
    char32_t cp;
    if (!NextUtf8CodePoint(text_, &end, &cp, Utf8Decoding::kUtf8)) return false;
    out->append(text_, pos_, end - pos_);
    pos_ = end;
    return true;
  }

  bool ParseString(std::string* out) {
    out->clear();
    if (!Consume('"')) return false;
    while (!AtEnd()) {
      const unsigned char c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        ++pos_;
        if (AtEnd() || !ParseEscape(out)) return false;
      } else if (c < 0x80) {
        *out += static_cast<char>(c);
        ++pos_;
      } else if (!CopyUtf8Sequence(out)) {
        return false;
      }
    }
    return false;
  }

  const std::string& text_;
  size_t pos_ = 0;
};

}  // namespace

bool ParseJsonObjectStrings(const std::string& text, JsonStringMembers* members) {
  JsonStringMembers found;
  if (!JsonParser(text).ParseTopObject(&found)) return false;
  members->swap(found);
  return true;
}

}  // namespace nimbral
