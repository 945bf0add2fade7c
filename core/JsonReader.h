#pragma once

#include <map>
#include <string>

namespace nimbral {

// The string members of a JSON object, by name (UTF-8).
using JsonStringMembers = std::map<std::string, std::string>;

// Strict JSON (RFC 8259) reader for text that must hold one object. Answers
// true when `text` is exactly one JSON object, optionally surrounded by
// whitespace, and fills `members` with every member whose value is a string
// (when a name repeats, its last occurrence decides). Any syntax error, invalid
// UTF-8, unescaped control character, unpaired surrogate escape, nesting deeper
// than 256 levels or trailing text makes it answer false.
bool ParseJsonObjectStrings(const std::string& text, JsonStringMembers* members);

}  // namespace nimbral
