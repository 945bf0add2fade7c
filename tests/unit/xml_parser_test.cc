#include "core/XmlParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/XmlWriter.h"
#include "tests/fakes/scoped_process_state.h"

namespace nimbral {
namespace {

using testing_support::ScopedLogCapture;

// Records the events it receives as readable strings.
class RecordingParser : public XmlParser {
 public:
  explicit RecordingParser(std::istream* input) : XmlParser(input) {}

  std::vector<std::string> starts;
  std::vector<std::string> ends;
  std::string text;
  std::vector<std::string> defaults;
  std::vector<std::string> comments;
  std::string abort_at;
  bool accept_external_entities = true;

 protected:
  void OnStartElement(const char* ns, const char* local_name, const char**) override {
    starts.push_back(std::string(ns) + "|" + local_name);
    if (abort_at == local_name) Abort();
  }
  void OnEndElement(const char* ns, const char* local_name) override {
    ends.push_back(std::string(ns) + "|" + local_name);
  }
  void OnCharacterData(const char* data, int length) override { text.append(data, length); }
  void OnDefault(const char* data, int length) override { defaults.emplace_back(data, length); }
  void OnComment(const char* data) override { comments.emplace_back(data); }
  bool OnExternalEntityRef(const char*, const char*, const char*, const char*) override {
    return accept_external_entities;
  }
};

TEST(XmlParserTest, SplitsElementNamesIntoNamespaceAndLocalName) {
  std::istringstream input("<r xmlns='urn:a' xmlns:b='urn:b'><b:x/><y xmlns=''/><!--note--></r>");
  RecordingParser parser(&input);
  ASSERT_TRUE(parser.Parse(false));
  EXPECT_EQ(parser.starts, (std::vector<std::string>{"urn:a|r", "urn:b|x", "|y"}));
  EXPECT_EQ(parser.ends, (std::vector<std::string>{"urn:b|x", "|y", "urn:a|r"}));
  EXPECT_EQ(parser.comments, (std::vector<std::string>{"note"}));
}

TEST(XmlParserTest, CutsOverlongNamespaceToBufferSize) {
  std::string long_namespace = "urn:" + std::string(400, 'n');
  std::istringstream input("<e xmlns='" + long_namespace + "'/>");
  RecordingParser parser(&input);
  ASSERT_TRUE(parser.Parse(false));
  ASSERT_EQ(parser.starts.size(), 1u);
  std::string expected = long_namespace.substr(0, XmlParser::kNamespaceBufferSize - 1) + "|e";
  EXPECT_EQ(parser.starts[0], expected);
}

TEST(XmlParserTest, GetAttributeMatchesNamespaceExactly) {
  const char* attributes[] = {"a", "plain", "urn:n|a", "namespaced", "urn:n|b", "only-ns", nullptr};
  struct Case {
    const char* ns;
    const char* name;
    const char* expected;  // nullptr: no match
  } cases[] = {
      {"", "a", "plain"},
      {"urn:n", "a", "namespaced"},
      {"urn:n", "b", "only-ns"},
      {"", "b", nullptr},  // namespaced attribute needs its namespace
      {"urn:other", "a", nullptr},
      {"urn", "a", nullptr},  // a prefix of the namespace is not the
                              // namespace
      {"urn:n", "c", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ns) + "|" + c.name);
    const char* value = XmlParser::GetAttribute(attributes, c.ns, c.name);
    if (c.expected) {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.expected);
    } else {
      EXPECT_EQ(value, nullptr);
    }
  }
}

TEST(XmlParserTest, InternalEntityReferencesReachDefaultHandlerUnexpanded) {
  std::istringstream input("<!DOCTYPE r [<!ENTITY e 'expanded'>]><r>a&e;b&amp;</r>");
  RecordingParser parser(&input);
  ASSERT_TRUE(parser.Parse(false));
  EXPECT_EQ(parser.text, "ab&");
  EXPECT_NE(std::find(parser.defaults.begin(), parser.defaults.end(), "&e;"),
            parser.defaults.end());
}

TEST(XmlParserTest, ExternalEntitiesAreNotLoaded) {
  const std::string document = "<!DOCTYPE r [<!ENTITY x SYSTEM 'file:///etc/hostname'>]><r>&x;</r>";
  std::istringstream accepted_input(document);
  RecordingParser accepting(&accepted_input);
  EXPECT_TRUE(accepting.Parse(false));
  EXPECT_EQ(accepting.text, "");

  std::istringstream refused_input(document);
  RecordingParser refusing(&refused_input);
  refusing.accept_external_entities = false;
  EXPECT_FALSE(refusing.Parse(false));
}

TEST(XmlParserTest, PrependedDeclarationComesFirst) {
  std::istringstream input("<r>\xC3\xA9</r>");
  RecordingParser parser(&input);
  ASSERT_TRUE(parser.Parse(true));
  ASSERT_FALSE(parser.defaults.empty());
  EXPECT_EQ(parser.defaults[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(parser.text, "\xC3\xA9");
}

TEST(XmlParserTest, ReadsDocumentsLongerThanOneBlock) {
  std::string filler(3 * XmlParser::kBlockSize + 7, 'x');
  std::istringstream input("<r>" + filler + "<last/></r>");
  RecordingParser parser(&input);
  ASSERT_TRUE(parser.Parse(false));
  EXPECT_EQ(parser.text.size(), filler.size());
  EXPECT_EQ(parser.starts.back(), "|last");
}

TEST(XmlParserTest, ErrorsAreLoggedUnderXmlKeyExceptOwnAbort) {
  ScopedEnv keys(kTraceKeysVariable, "-xml-");
  ScopedLogCapture log;

  std::istringstream malformed("<r>\n<a>\n<b attr=></b></a></r>");
  RecordingParser broken(&malformed);
  EXPECT_FALSE(broken.Parse(false));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(
      log.lines()[0].find("] XML parsing error at (3, 8) : not well-formed (invalid token)\n"),
      std::string::npos)
      << log.lines()[0];

  std::istringstream valid("<r><stop/><after/></r>");
  RecordingParser stopping(&valid);
  stopping.abort_at = "stop";
  EXPECT_FALSE(stopping.Parse(false));
  EXPECT_EQ(stopping.starts, (std::vector<std::string>{"|r", "|stop"}));
  EXPECT_EQ(log.lines().size(), 1u) << "an abort must not be logged";
}

TEST(XmlParserTest, EmptyOrMissingInputFails) {
  std::istringstream empty("");
  RecordingParser from_empty(&empty);
  EXPECT_FALSE(from_empty.Parse(false));
  RecordingParser from_nothing(nullptr);
  EXPECT_FALSE(from_nothing.Parse(false));
}

TEST(XmlWriterTest, WritesEscapedAndRawText) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"plain", "plain"},
      {"a&b<c>d\"e", "a&amp;b&lt;c&gt;d&quot;e"},
      {"&lt;", "&amp;lt;"},
      {"'single'", "'single'"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    WriteXmlEscapedText(out, c.input);
    EXPECT_EQ(out.str(), c.expected);
  }
  std::ostringstream raw;
  WriteXmlText(raw, "<a>&");
  EXPECT_EQ(raw.str(), "<a>&");
}

TEST(XmlWriterTest, WritesAttributeOnlyWithNameAndValue) {
  struct Case {
    const char* name;
    const char* value;
    const char* expected;
  } cases[] = {
      {"n", "v", " n=\"v\""},
      {"n", "a\"b&c", " n=\"a&quot;b&amp;c\""},
      {"", "v", ""},
      {"n", "", ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    WriteXmlAttribute(out, c.name, c.value);
    EXPECT_EQ(out.str(), c.expected) << c.name << "=" << c.value;
  }
}

}  // namespace
}  // namespace nimbral
