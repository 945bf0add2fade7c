#include "core/PropertyListReader.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fakes/ScopedTempDir.h"

namespace nimbral {
namespace {

const char kXmlHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

std::string XmlPlist(const std::string& body) {
  return std::string(kXmlHead) + "<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

TEST(PropertyListReaderTest, XmlDictionaryGivesItsStringEntries) {
  struct Case {
    std::string xml;
    PropertyListStrings expected;
  };
  const std::vector<Case> cases = {
      {XmlPlist("<dict>\n\t<key>default_screenname</key>\n\t<string>bob &amp; co</string>\n"
                "\t<key>count</key><integer>3</integer>\n"
                "\t<key>on</key><true/>\n"
                "\t<key>nested</key><dict><key>default_screenname</key><string>no</string></dict>\n"
                "\t<key>list</key><array><string>a</string><data>AAE=</data></array>\n"
                "\t<key>empty</key><string/>\n"
                "\t<key>utf8</key><string>\xC3\xA9</string>\n"
                "</dict>"),
       {{"default_screenname", "bob & co"}, {"empty", ""}, {"utf8", "\xC3\xA9"}}},
      {XmlPlist("<dict/>"), {}},
      {"<dict><key>a</key><string>b</string></dict>", {{"a", "b"}}},
  };
  for (const Case& c : cases) {
    PropertyListStrings strings = {{"stale", "x"}};
    EXPECT_TRUE(ParsePropertyList(c.xml, &strings)) << c.xml;
    EXPECT_EQ(strings, c.expected) << c.xml;
  }
}

TEST(PropertyListReaderTest, RefusesMalformedXml) {
  const std::vector<std::string> bad = {
      "",
      "not xml",
      XmlPlist("<array><string>a</string></array>"),
      XmlPlist("<dict><key>a</key></dict>"),
      XmlPlist("<dict><string>a</string></dict>"),
      XmlPlist("<dict><key>a</key><key>b</key></dict>"),
      XmlPlist("<dict>stray<key>a</key><string>b</string></dict>"),
      XmlPlist("<dict><key>a</key><string>b</string>"),
      XmlPlist("<dict><key>a</key><unknown/></dict>"),
      XmlPlist("<dict/><dict/>"),
      XmlPlist("<dict><key>a</key><string><b/></string></dict>"),
      "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x \"big\">]>"
      "<plist><dict><key>a</key><string>&x;</string></dict></plist>",
  };
  for (const std::string& xml : bad) {
    PropertyListStrings strings;
    EXPECT_FALSE(ParsePropertyList(xml, &strings)) << xml;
  }
}

// A minimal writer of the binary format: objects are given encoded, with
// one-byte object references; offsets are two bytes.
class BinaryPlistBuilder {
 public:
  static std::string Header(uint8_t kind, size_t count) {
    std::string h;
    if (count < 15) {
      h += static_cast<char>((kind << 4) | count);
    } else {
      h += static_cast<char>((kind << 4) | 0xF);
      h += static_cast<char>(0x11);  // two-byte integer follows
      h += static_cast<char>(count >> 8);
      h += static_cast<char>(count & 0xFF);
    }
    return h;
  }
  static std::string Ascii(const std::string& s) { return Header(0x5, s.size()) + s; }
  static std::string Utf16(const std::u16string& s) {
    std::string out = Header(0x6, s.size());
    for (char16_t u : s) {
      out += static_cast<char>(u >> 8);
      out += static_cast<char>(u & 0xFF);
    }
    return out;
  }
  static std::string Int8(uint8_t v) { return std::string("\x10", 1) + static_cast<char>(v); }
  static std::string Refs(uint8_t kind, const std::vector<uint8_t>& refs) {
    std::string out = Header(kind, kind == 0xD ? refs.size() / 2 : refs.size());
    for (uint8_t r : refs) out += static_cast<char>(r);
    return out;
  }

  int Add(const std::string& encoded) {
    objects_.push_back(encoded);
    return static_cast<int>(objects_.size()) - 1;
  }

  std::string Build(uint64_t top = 0) const {
    std::string out = "bplist00";
    std::vector<size_t> offsets;
    for (const std::string& o : objects_) {
      offsets.push_back(out.size());
      out += o;
    }
    const uint64_t table = out.size();
    for (size_t off : offsets) {
      out += static_cast<char>(off >> 8);
      out += static_cast<char>(off & 0xFF);
    }
    out += std::string(6, '\0');
    out += static_cast<char>(2);  // offset size
    out += static_cast<char>(1);  // reference size
    AppendBig64(objects_.size(), &out);
    AppendBig64(top, &out);
    AppendBig64(table, &out);
    return out;
  }

 private:
  static void AppendBig64(uint64_t v, std::string* out) {
    for (int shift = 56; shift >= 0; shift -= 8) *out += static_cast<char>((v >> shift) & 0xFF);
  }
  std::vector<std::string> objects_;
};

using B = BinaryPlistBuilder;

// {default_screenname: "bob", name16: "é€", count: 7, long: 20 x "a", list: ["x"]}
std::string SampleBinaryPlist() {
  B b;
  b.Add(B::Refs(0xD, {1, 2, 3, 4, 5, /*values*/ 6, 7, 8, 9, 10}));
  b.Add(B::Ascii("default_screenname"));  // 1
  b.Add(B::Ascii("name16"));              // 2
  b.Add(B::Ascii("count"));               // 3
  b.Add(B::Ascii("long"));                // 4
  b.Add(B::Ascii("list"));                // 5
  b.Add(B::Ascii("bob"));                 // 6
  b.Add(B::Utf16(u"\u00e9\u20ac"));       // 7
  b.Add(B::Int8(7));                      // 8
  b.Add(B::Ascii(std::string(20, 'a')));  // 9
  b.Add(B::Refs(0xA, {6}));               // 10
  return b.Build();
}

TEST(PropertyListReaderTest, BinaryDictionaryGivesItsStringEntries) {
  PropertyListStrings strings;
  ASSERT_TRUE(ParsePropertyList(SampleBinaryPlist(), &strings));
  EXPECT_EQ(strings, (PropertyListStrings{{"default_screenname", "bob"},
                                          {"name16", "\xC3\xA9\xE2\x82\xAC"},
                                          {"long", std::string(20, 'a')}}));
}

TEST(PropertyListReaderTest, RefusesMalformedBinary) {
  const std::string good = SampleBinaryPlist();
  auto with_byte = [&](size_t at, char value) {
    std::string copy = good;
    copy[at] = value;
    return copy;
  };
  const size_t trailer = good.size() - 32;
  B array_top;
  array_top.Add(B::Refs(0xA, {1}));
  array_top.Add(B::Ascii("x"));
  B bad_ref;
  bad_ref.Add(B::Refs(0xD, {1, 9}));
  bad_ref.Add(B::Ascii("k"));
  B long_string;
  long_string.Add(B::Refs(0xD, {1, 2}));
  long_string.Add(B::Ascii("k"));
  long_string.Add(B::Header(0x5, 200) + "short");
  B lone_surrogate;
  lone_surrogate.Add(B::Refs(0xD, {1, 2}));
  lone_surrogate.Add(B::Ascii("k"));
  lone_surrogate.Add(B::Utf16(std::u16string(1, char16_t{0xD800})));

  const std::vector<std::pair<const char*, std::string>> cases = {
      {"truncated", good.substr(0, good.size() - 1)},
      {"only the magic", "bplist00"},
      {"top is an array", array_top.Build()},
      {"reference past the table", bad_ref.Build()},
      {"string longer than the data", long_string.Build()},
      {"unpaired surrogate", lone_surrogate.Build()},
      {"top object out of range", with_byte(trailer + 23, 99)},
      {"offset size zero", with_byte(trailer + 6, 0)},
      {"reference size nine", with_byte(trailer + 7, 9)},
      {"table past the end", with_byte(trailer + 30, 0x7F)},
      {"object count huge", with_byte(trailer + 8, 0x7F)},
  };
  for (const auto& [name, bytes] : cases) {
    PropertyListStrings strings;
    EXPECT_FALSE(ParsePropertyList(bytes, &strings)) << name;
  }
}

TEST(PropertyListReaderTest, ReadsFilesOfBothFormats) {
  ScopedTempDir temp;
  WriteFileBytes(temp.path() + "/b.plist", SampleBinaryPlist());
  WriteFileBytes(temp.path() + "/x.plist",
                 XmlPlist("<dict><key>default_screenname</key><string>bob</string></dict>"));
  for (const char* name : {"/b.plist", "/x.plist"}) {
    PropertyListStrings strings;
    EXPECT_TRUE(ReadPropertyListFile(temp.path() + name, &strings)) << name;
    EXPECT_EQ(strings["default_screenname"], "bob") << name;
  }
  PropertyListStrings strings;
  EXPECT_FALSE(ReadPropertyListFile(temp.path() + "/missing.plist", &strings));
}

}  // namespace
}  // namespace nimbral
