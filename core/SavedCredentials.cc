#include "core/SavedCredentials.h"

#include <cstring>
#include <sstream>

#include "core/Base64.h"
#include "core/XmlEscape.h"
#include "core/XmlParser.h"

namespace nimbral {
namespace {

// Attributes that hold a value XML cannot carry, as Base64 of its bytes.
const char kTokenBytes[] = "tb";
const char kSecretBytes[] = "sb";

bool IsXmlCharacter(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether `text` is well-formed UTF-8 made only of characters an XML
// document may hold (no NUL or other C0 controls but TAB, LF and CR, no
// surrogates, no U+FFFE or U+FFFF).
bool IsXmlText(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80             ? 1
                 : (lead & 0xE0) == 0xC0 ? 2
                 : (lead & 0xF0) == 0xE0 ? 3
                 : (lead & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || !IsXmlCharacter(c)) return false;
    i += length;
  }
  return true;
}

// XmlEscape, and TAB, LF and CR as character references: written raw, a
// reader would turn them into spaces.
std::string AttributeText(const std::string& value) {
  std::string out;
  for (char c : XmlEscape(value)) {
    if (c == '\t') {
      out += "&#9;";
    } else if (c == '\n') {
      out += "&#10;";
    } else if (c == '\r') {
      out += "&#13;";
    } else {
      out += c;
    }
  }
  return out;
}

// ` name="value"`; a value XML cannot hold goes whole, as Base64, into the
// attribute `bytes_name` instead.
void AppendAttribute(const char* name, const char* bytes_name, const std::string& value,
                     std::string* out) {
  if (value.empty()) return;
  const bool plain = IsXmlText(value);
  *out += ' ';
  *out += plain ? name : bytes_name;
  *out += "=\"";
  *out += plain ? AttributeText(value) : Base64Encode(value);
  *out += '"';
}

// The value of `name`, or of `bytes_name` decoded; false when neither is
// there or the Base64 is broken (`broken` is then set).
bool ReadValue(const char** attributes, const char* name, const char* bytes_name,
               std::string* value, bool* broken) {
  if (const char* bytes = XmlParser::GetAttribute(attributes, "", bytes_name)) {
    if (Base64Decode(bytes, value)) return true;
    *broken = true;
    return false;
  }
  if (const char* text = XmlParser::GetAttribute(attributes, "", name)) {
    *value = text;
    return true;
  }
  return false;
}

class CredentialsReader : public XmlParser {
 public:
  CredentialsReader(std::istream* input, SavedCredentials* credentials)
      : XmlParser(input), credentials_(credentials) {}

 protected:
  void OnStartElement(const char* ns, const char* local_name, const char** attributes) override {
    if (std::strcmp(local_name, "d") != 0) return;
    std::string value;
    if (ReadValue(attributes, "t", kTokenBytes, &value, &broken_)) {
      credentials_->has_token = true;
      credentials_->token = value;
    }
    if (ReadValue(attributes, "s", kSecretBytes, &value, &broken_)) {
      credentials_->has_secret = true;
      credentials_->secret = value;
    }
  }

 public:
  bool broken() const { return broken_; }

 private:
  SavedCredentials* credentials_;
  bool broken_ = false;
};

}  // namespace

std::string CredentialsDocument(const std::string& token, const std::string& secret) {
  std::string document = "<a v=\"1\"><d";
  AppendAttribute("t", kTokenBytes, token, &document);
  AppendAttribute("s", kSecretBytes, secret, &document);
  document += "/></a>";
  return document;
}

bool ParseCredentialsDocument(const std::string& document, SavedCredentials* credentials) {
  std::istringstream input(document);
  SavedCredentials read;
  CredentialsReader reader(&input, &read);
  if (!reader.Parse(true) || reader.broken()) {
    *credentials = SavedCredentials();
    return false;
  }
  *credentials = std::move(read);
  return true;
}

}  // namespace nimbral
