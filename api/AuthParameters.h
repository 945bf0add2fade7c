#pragma once

#include <string>

#include "bridge/host/CefV8.h"
#include "core/UrlSigner.h"

namespace nimbral {

// The texts that stand in for the keywords of a request's parameters.
struct AuthKeywordValues {
  std::string device_id;  // "{devid}"
  std::string token;      // "{token}"
  std::string timestamp;  // "{ts}"
  std::string password;   // "{pwd}", only in key-keyword mode
};

// Fills `signer` from a script object of request parameters, in the order of
// its own keys.
//
// When no key contains "{", each value is a keyword or a text (value-keyword
// mode): a value that is exactly "{devid}", "{token}" or "{ts}" is replaced,
// an array adds one parameter per element (elements are never keywords).
// Otherwise (key-keyword mode) a key "name{keyword}" adds name = the keyword's
// text whatever its value; keys without "{" add their values unchanged.
//
// False for a keyword it does not know; `error` then holds the exception text
// and the collection stops there.
bool CollectAuthParameters(CefRefPtr<CefV8Value> parameters, const AuthKeywordValues& keywords,
                           UrlSigner* signer, std::string* error);

}  // namespace nimbral
