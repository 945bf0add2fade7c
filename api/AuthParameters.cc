#include "api/AuthParameters.h"

#include <vector>

#include "api/BridgeUtil.h"

namespace nimbral {
namespace {

std::string StringForm(const CefRefPtr<CefV8Value>& value) {
  return value ? ToUtf8(value->GetStringValue()) : std::string("undefined");
}

// An array adds one pair per element; anything else its string form.
void AddValue(UrlSigner* signer, const std::string& name, CefRefPtr<CefV8Value> value) {
  if (value && value->IsArray()) {
    int length = value->GetArrayLength();
    for (int i = 0; i < length; ++i) signer->Add(name, StringForm(value->GetValue(i)));
    return;
  }
  signer->Add(name, StringForm(value));
}

void AddValueKeyword(UrlSigner* signer, const std::string& name, CefRefPtr<CefV8Value> value,
                     const AuthKeywordValues& keywords) {
  if (value && value->IsArray()) return AddValue(signer, name, value);
  std::string text = StringForm(value);
  if (text == "{devid}") return signer->Add(name, keywords.device_id);
  if (text == "{token}") return signer->Add(name, keywords.token);
  if (text == "{ts}") return signer->Add(name, keywords.timestamp);
  signer->Add(name, text);
}

// "name{keyword}": the keyword's text under the name before the brace.
bool AddKeyKeyword(UrlSigner* signer, const std::string& key, size_t brace,
                   const AuthKeywordValues& keywords, std::string* error) {
  std::string name = key.substr(0, brace);
  std::string keyword = key.substr(brace);
  if (keyword == "{devid}") {
    signer->Add(name, keywords.device_id);
  } else if (keyword == "{token}") {
    signer->Add(name, keywords.token);
  } else if (keyword == "{ts}") {
    signer->Add(name, keywords.timestamp);
  } else if (keyword == "{pwd}") {
    signer->Add(name, keywords.password);
  } else {
    *error = "Unrecognized keyword '" + key + "' in argument list.";
    return false;
  }
  return true;
}

}  // namespace

bool CollectAuthParameters(CefRefPtr<CefV8Value> parameters, const AuthKeywordValues& keywords,
                           UrlSigner* signer, std::string* error) {
  std::vector<CefString> keys;
  if (parameters) parameters->GetKeys(keys);
  std::vector<std::string> names;
  names.reserve(keys.size());
  bool key_mode = false;
  for (const CefString& key : keys) {
    names.push_back(ToUtf8(key));
    if (names.back().find('{') != std::string::npos) key_mode = true;
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string& name = names[i];
    size_t brace = name.find('{');
    if (!key_mode) {
      AddValueKeyword(signer, name, parameters->GetValue(keys[i]), keywords);
    } else if (brace == std::string::npos) {
      AddValue(signer, name, parameters->GetValue(keys[i]));
    } else if (!AddKeyKeyword(signer, name, brace, keywords, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace nimbral
