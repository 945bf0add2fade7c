#include "core/PropertyListReader.h"

#include <expat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "bridge/protocol/Utf8.h"

namespace nimbral {
namespace {

constexpr size_t kMaxFileSize = 16 * 1024 * 1024;
const char kBinaryMagic[] = "bplist00";

// ---- XML format ----------------------------------------------------------

// Follows the element structure with a stack and keeps the string values of
// the top-level dictionary. Elements are <plist>, then one value element; in a
// <dict> the children alternate <key> and a value element.
class XmlPropertyListParser {
 public:
  bool Parse(const std::string& bytes, PropertyListStrings* strings) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return false;
    parser_ = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(parser, &OnText);
    // A property list never declares entities; refusing them rules out
    // entity-expansion attacks.
    XML_SetEntityDeclHandler(parser, &OnEntityDecl);
    bool parsed =
        XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!parsed || failed_ || !saw_top_dict_ || !stack_.empty()) return false;
    strings->swap(strings_);
    return true;
  }

 private:
  struct Frame {
    std::string name;
    bool expect_key = true;  // for <dict>: the next child must be <key>
    bool has_text = false;   // leaf elements that carry text
  };

  static bool IsValueElement(const std::string& name) {
    static const std::set<std::string> kValues = {"dict",    "array", "string", "data", "date",
                                                  "integer", "real",  "true",   "false"};
    return kValues.count(name) > 0;
  }
  static bool CarriesText(const std::string& name) {
    return name == "key" || name == "string" || name == "data" || name == "date" ||
           name == "integer" || name == "real";
  }

  void Fail() {
    failed_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  // The top-level dictionary is the <dict> directly inside <plist>, or the
  // root element itself when the document has no <plist> wrapper.
  bool InTopDict() const {
    if (stack_.empty() || stack_.back().name != "dict") return false;
    return (stack_.size() == 2 && stack_[0].name == "plist") || stack_.size() == 1;
  }

  void Start(const std::string& name) {
    if (stack_.empty()) {
      if (name != "plist" && name != "dict") return Fail();
    } else {
      Frame& parent = stack_.back();
      if (parent.has_text || parent.name == "true" || parent.name == "false") return Fail();
      if (parent.name == "plist") {
        if (root_value_seen_ || !IsValueElement(name)) return Fail();
        root_value_seen_ = true;
      } else if (parent.name == "dict") {
        if (parent.expect_key != (name == "key")) return Fail();
        if (name != "key" && !IsValueElement(name)) return Fail();
        parent.expect_key = !parent.expect_key;
      } else if (parent.name == "array") {
        if (!IsValueElement(name)) return Fail();
      } else {
        return Fail();
      }
    }
    if (name == "dict" && (stack_.empty() || (stack_.size() == 1 && stack_[0].name == "plist"))) {
      saw_top_dict_ = true;
    }
    Frame frame;
    frame.name = name;
    frame.has_text = CarriesText(name);
    stack_.push_back(frame);
    text_.clear();
  }

  void End() {
    Frame frame = stack_.back();
    stack_.pop_back();
    if (frame.name == "dict" && !frame.expect_key) return Fail();  // key without value
    if (!InTopDict()) return;
    if (frame.name == "key") {
      key_ = text_;
    } else if (frame.name == "string") {
      strings_[key_] = text_;
    } else {
      strings_.erase(key_);
    }
  }

  void Text(const char* data, int length) {
    if (!stack_.empty() && stack_.back().has_text) {
      text_.append(data, static_cast<size_t>(length));
      return;
    }
    for (int i = 0; i < length; ++i) {
      if (!std::strchr(" \t\r\n", data[i])) return Fail();
    }
  }

  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char**) {
    static_cast<XmlPropertyListParser*>(self)->Start(name);
  }
  static void XMLCALL OnEnd(void* self, const XML_Char*) {
    auto* parser = static_cast<XmlPropertyListParser*>(self);
    if (!parser->failed_) parser->End();
  }
  static void XMLCALL OnText(void* self, const XML_Char* data, int length) {
    static_cast<XmlPropertyListParser*>(self)->Text(data, length);
  }
  static void XMLCALL OnEntityDecl(void* self, const XML_Char*, int, const XML_Char*, int,
                                   const XML_Char*, const XML_Char*, const XML_Char*,
                                   const XML_Char*) {
    static_cast<XmlPropertyListParser*>(self)->Fail();
  }

  XML_Parser parser_ = nullptr;
  std::vector<Frame> stack_;
  std::string text_;
  std::string key_;
  PropertyListStrings strings_;
  bool failed_ = false;
  bool root_value_seen_ = false;
  bool saw_top_dict_ = false;
};

// ---- Binary format -------------------------------------------------------

// Reads the object table through the trailer (the last 32 bytes: offset size,
// reference size, object count, top object, offset-table position). Every
// offset, count and reference is checked against the data before use.
class BinaryPropertyListParser {
 public:
  explicit BinaryPropertyListParser(const std::string& bytes) : data_(bytes) {}

  bool Parse(PropertyListStrings* strings) {
    if (!ReadTrailer()) return false;
    uint64_t top_offset;
    if (!ObjectOffset(top_, &top_offset)) return false;
    uint8_t marker;
    uint64_t count;
    uint64_t body;
    if (!ReadHeader(top_offset, &marker, &count, &body) || (marker >> 4) != 0xD) return false;
    if (count > data_.size() / (2 * ref_size_) || body + 2 * count * ref_size_ > table_offset_) {
      return false;
    }
    PropertyListStrings found;
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t key_ref = ReadUnsigned(body + i * ref_size_, ref_size_);
      uint64_t value_ref = ReadUnsigned(body + (count + i) * ref_size_, ref_size_);
      std::string key;
      bool key_is_string;
      if (!ReadString(key_ref, &key, &key_is_string)) return false;
      if (!key_is_string) continue;
      std::string value;
      bool value_is_string;
      if (!ReadString(value_ref, &value, &value_is_string)) return false;
      if (value_is_string) {
        found[key] = value;
      } else {
        found.erase(key);
      }
    }
    strings->swap(found);
    return true;
  }

 private:
  uint64_t ReadUnsigned(uint64_t at, size_t size) const {
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) v = (v << 8) | static_cast<unsigned char>(data_[at + i]);
    return v;
  }

  bool ReadTrailer() {
    if (data_.size() < 8 + 1 + 32 || data_.compare(0, 8, kBinaryMagic) != 0) return false;
    const uint64_t trailer = data_.size() - 32;
    offset_size_ = static_cast<unsigned char>(data_[trailer + 6]);
    ref_size_ = static_cast<unsigned char>(data_[trailer + 7]);
    count_ = ReadUnsigned(trailer + 8, 8);
    top_ = ReadUnsigned(trailer + 16, 8);
    table_offset_ = ReadUnsigned(trailer + 24, 8);
    if (offset_size_ < 1 || offset_size_ > 8 || ref_size_ < 1 || ref_size_ > 8) return false;
    if (count_ == 0 || top_ >= count_ || table_offset_ < 9 || table_offset_ > trailer) return false;
    return count_ <= (trailer - table_offset_) / offset_size_;
  }

  bool ObjectOffset(uint64_t ref, uint64_t* offset) const {
    if (ref >= count_) return false;
    *offset = ReadUnsigned(table_offset_ + ref * offset_size_, offset_size_);
    return *offset >= 8 && *offset < table_offset_;
  }

  // Marker byte, element count (the low four bits, or a following integer
  // object when they are all set) and where the object's content begins.
  bool ReadHeader(uint64_t offset, uint8_t* marker, uint64_t* count, uint64_t* body) const {
    *marker = static_cast<unsigned char>(data_[offset]);
    *count = *marker & 0x0F;
    *body = offset + 1;
    if (*count != 0x0F) return true;
    if (*body >= table_offset_) return false;
    uint8_t int_marker = static_cast<unsigned char>(data_[*body]);
    if ((int_marker >> 4) != 0x1 || (int_marker & 0x0F) > 3) return false;
    size_t size = size_t{1} << (int_marker & 0x0F);
    if (*body + 1 + size > table_offset_) return false;
    *count = ReadUnsigned(*body + 1, size);
    *body += 1 + size;
    return true;
  }

  // A string object as UTF-8; `is_string` is false (and the answer true) for
  // objects of other kinds.
  bool ReadString(uint64_t ref, std::string* out, bool* is_string) const {
    uint64_t offset;
    if (!ObjectOffset(ref, &offset)) return false;
    uint8_t marker;
    uint64_t count;
    uint64_t body;
    if (!ReadHeader(offset, &marker, &count, &body)) return false;
    const uint8_t kind = marker >> 4;
    *is_string = kind == 0x5 || kind == 0x6;
    if (!*is_string) return true;
    const uint64_t available = table_offset_ - body;
    out->clear();
    if (kind == 0x5) {  // one byte per character; bytes above 0x7F read as Latin-1
      if (count > available) return false;
      for (uint64_t i = 0; i < count; ++i)
        AppendUtf8(static_cast<unsigned char>(data_[body + i]), out);
      return true;
    }
    if (count > available / 2) return false;  // UTF-16, big-endian
    std::u16string units;
    units.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
      units.push_back(static_cast<char16_t>(ReadUnsigned(body + 2 * i, 2)));
    }
    return AppendUtf16AsUtf8(units, LoneSurrogates::kRefuse, out);
  }

  const std::string& data_;
  size_t offset_size_ = 0;
  size_t ref_size_ = 0;
  uint64_t count_ = 0;
  uint64_t top_ = 0;
  uint64_t table_offset_ = 0;
};

}  // namespace

bool ParseXmlPropertyList(const std::string& bytes, PropertyListStrings* strings) {
  if (bytes.size() > kMaxFileSize) return false;
  return XmlPropertyListParser().Parse(bytes, strings);
}

bool ParseBinaryPropertyList(const std::string& bytes, PropertyListStrings* strings) {
  return BinaryPropertyListParser(bytes).Parse(strings);
}

bool ParsePropertyList(const std::string& bytes, PropertyListStrings* strings) {
  if (bytes.compare(0, 8, kBinaryMagic) == 0) return ParseBinaryPropertyList(bytes, strings);
  return ParseXmlPropertyList(bytes, strings);
}

bool ReadPropertyListFile(const std::string& path, PropertyListStrings* strings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string bytes;
  char buffer[65536];
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<size_t>(in.gcount()));
    if (bytes.size() > kMaxFileSize) return false;
  }
  return ParsePropertyList(bytes, strings);
}

}  // namespace nimbral
