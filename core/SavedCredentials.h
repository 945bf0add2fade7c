#pragma once

#include <string>

namespace nimbral {

// The plaintext of a saved-credentials blob: one line of XML without a
// declaration, <a v="1"><d t="TOKEN" s="SECRET"/></a>, each value XML-escaped
// (TAB, LF and CR as character references) and each empty value left out. A
// value XML cannot hold (NUL and other controls, U+FFFE, U+FFFF, bytes that
// are not UTF-8) is written whole as Base64 of its bytes in the attribute tb
// or sb instead, so every value reads back exactly.
std::string CredentialsDocument(const std::string& token, const std::string& secret);

// What a credentials document holds: the plain attributes t and s (or their
// Base64 forms tb and sb, which win) of every element whose local name is "d"
// (whatever its namespace); a later element overrides an earlier one.
struct SavedCredentials {
  bool has_token = false;
  std::string token;
  bool has_secret = false;
  std::string secret;
};

// Parses `document` (a UTF-8 declaration is read first). False when it is not
// well-formed XML or a Base64 form is broken; `credentials` then holds nothing.
bool ParseCredentialsDocument(const std::string& document, SavedCredentials* credentials);

}  // namespace nimbral
