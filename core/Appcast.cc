#include "core/Appcast.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "core/XmlParser.h"

namespace nimbral {
namespace {

// Attribute `local` in any namespace ("ns|local" or plain "local").
const char* FindAttribute(const char** attributes, const char* local) {
  for (int i = 0; attributes && attributes[i]; i += 2) {
    const char* name = attributes[i];
    const char* bar = std::strrchr(name, '|');
    if (std::strcmp(bar ? bar + 1 : name, local) == 0) return attributes[i + 1];
  }
  return nullptr;
}

class AppcastParser : public XmlParser {
 public:
  explicit AppcastParser(std::istream* input) : XmlParser(input) {}

  Appcast result;
  bool saw_channel = false;

 protected:
  void OnStartElement(const char* ns, const char* local_name, const char** attributes) override {
    text_.clear();
    if (std::strcmp(local_name, "channel") == 0 && !*ns) saw_channel = true;
    if (std::strcmp(local_name, "item") == 0 && !*ns) {
      in_item_ = true;
      item_ = AppcastItem();
      return;
    }
    if (!in_item_ || std::strcmp(local_name, "enclosure") != 0) return;
    if (const char* version = FindAttribute(attributes, "version")) {
      if (item_.version.empty()) item_.version = version;
    }
    if (const char* url = FindAttribute(attributes, "url")) enclosure_url_ = url;
  }

  void OnEndElement(const char* ns, const char* local_name) override {
    if (!in_item_) return;
    if (std::strcmp(local_name, "item") == 0 && !*ns) {
      if (item_.page_url.empty()) item_.page_url = enclosure_url_;
      if (!item_.version.empty()) result.items.push_back(item_);
      in_item_ = false;
      enclosure_url_.clear();
    } else if (std::strcmp(local_name, "version") == 0 && *ns) {
      item_.version = Trim(text_);
    } else if (std::strcmp(local_name, "link") == 0 && !*ns) {
      item_.page_url = Trim(text_);
    }
    text_.clear();
  }

  void OnCharacterData(const char* text, int length) override {
    // Element texts of a feed are short; a huge one is not a feed.
    if (text_.size() < 4096) text_.append(text, length);
  }

  bool OnExternalEntityRef(const char*, const char*, const char*, const char*) override {
    return false;
  }

 private:
  static std::string Trim(const std::string& text) {
    const char* space = " \t\r\n";
    size_t start = text.find_first_not_of(space);
    if (start == std::string::npos) return std::string();
    return text.substr(start, text.find_last_not_of(space) - start + 1);
  }

  bool in_item_ = false;
  AppcastItem item_;
  std::string enclosure_url_;
  std::string text_;
};

// Splits off the leading number of a version part and the text after it.
void SplitPart(const std::string& part, unsigned long long* number, std::string* rest) {
  size_t digits = 0;
  while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') ++digits;
  *number = 0;
  for (size_t i = 0; i < digits && i < 18; ++i) *number = *number * 10 + (part[i] - '0');
  *rest = part.substr(digits);
}

std::vector<std::string> SplitVersion(const std::string& version) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream input(version);
  while (std::getline(input, part, '.')) parts.push_back(part);
  return parts;
}

}  // namespace

Appcast ParseAppcast(const std::string& text) {
  std::istringstream input(text);
  AppcastParser parser(&input);
  bool parsed = parser.Parse(false);
  Appcast result = parser.result;
  if (!parsed) {
    result = Appcast();
    result.error = "the feed is not well-formed XML";
  } else if (!parser.saw_channel) {
    result.error = "the document is not an update feed";
  } else {
    result.valid = true;
  }
  return result;
}

int CompareVersions(const std::string& a, const std::string& b) {
  std::vector<std::string> left = SplitVersion(a), right = SplitVersion(b);
  size_t count = std::max(left.size(), right.size());
  for (size_t i = 0; i < count; ++i) {
    unsigned long long left_number = 0, right_number = 0;
    std::string left_rest, right_rest;
    if (i < left.size()) SplitPart(left[i], &left_number, &left_rest);
    if (i < right.size()) SplitPart(right[i], &right_number, &right_rest);
    if (left_number != right_number) return left_number < right_number ? -1 : 1;
    if (left_rest == right_rest) continue;
    // A suffix marks a pre-release: "2.0" is newer than "2.0-beta".
    if (left_rest.empty() || right_rest.empty()) return left_rest.empty() ? 1 : -1;
    return left_rest < right_rest ? -1 : 1;
  }
  return 0;
}

const AppcastItem* HighestItem(const Appcast& appcast) {
  const AppcastItem* highest = nullptr;
  for (const AppcastItem& item : appcast.items) {
    if (!highest || CompareVersions(item.version, highest->version) > 0) highest = &item;
  }
  return highest;
}

}  // namespace nimbral
