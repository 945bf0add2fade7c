#include "core/JsonReader.h"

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

  static void AppendUtf8(unsigned cp, std::string* out) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (cp >> 18));
      *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // After a backslash and "u": one escape, or a surrogate pair of two escapes.
  bool ParseUnicodeEscape(std::string* out) {
    unsigned cp;
    if (!ParseHex4(&cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      unsigned low;
      if (!Consume('\\') || !Consume('u') || !ParseHex4(&low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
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
    const unsigned char lead = static_cast<unsigned char>(text_[pos_]);
    size_t length;
    unsigned cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
    } else {
      return false;
    }
    if (pos_ + length > text_.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      unsigned char next = static_cast<unsigned char>(text_[pos_ + i]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out->append(text_, pos_, length);
    pos_ += length;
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
