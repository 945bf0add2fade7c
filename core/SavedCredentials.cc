#include "core/SavedCredentials.h"

#include <cstring>
#include <sstream>

#include "core/XmlEscape.h"
#include "core/XmlParser.h"

namespace nimbral {
namespace {

void AppendAttribute(const char* name, const std::string& value, std::string* out) {
  if (value.empty()) return;
  *out += ' ';
  *out += name;
  *out += "=\"";
  *out += XmlEscape(value);
  *out += '"';
}

class CredentialsReader : public XmlParser {
 public:
  CredentialsReader(std::istream* input, SavedCredentials* credentials)
      : XmlParser(input), credentials_(credentials) {}

 protected:
  void OnStartElement(const char* ns, const char* local_name, const char** attributes) override {
    if (std::strcmp(local_name, "d") != 0) return;
    if (const char* token = GetAttribute(attributes, "", "t")) {
      credentials_->has_token = true;
      credentials_->token = token;
    }
    if (const char* secret = GetAttribute(attributes, "", "s")) {
      credentials_->has_secret = true;
      credentials_->secret = secret;
    }
  }

 private:
  SavedCredentials* credentials_;
};

}  // namespace

std::string CredentialsDocument(const std::string& token, const std::string& secret) {
  std::string document = "<a v=\"1\"><d";
  AppendAttribute("t", token, &document);
  AppendAttribute("s", secret, &document);
  document += "/></a>";
  return document;
}

bool ParseCredentialsDocument(const std::string& document, SavedCredentials* credentials) {
  std::istringstream input(document);
  SavedCredentials read;
  CredentialsReader reader(&input, &read);
  if (!reader.Parse(true)) {
    *credentials = SavedCredentials();
    return false;
  }
  *credentials = std::move(read);
  return true;
}

}  // namespace nimbral
