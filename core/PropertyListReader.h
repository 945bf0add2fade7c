#pragma once

#include <map>
#include <string>

namespace nimbral {

// The string entries of a property-list dictionary, by key (UTF-8).
using PropertyListStrings = std::map<std::string, std::string>;

// Reads a property list whose top level is a dictionary, in the XML format
// ("<plist><dict>...") or the binary format ("bplist00"), and fills `strings`
// with the entries whose values are strings. Entries of other kinds are
// skipped. Answers false when the data is not a well-formed property list of
// either format or its top level is not a dictionary.
bool ParsePropertyList(const std::string& bytes, PropertyListStrings* strings);

// The same for a file (at most 16 MB); false when it cannot be read.
bool ReadPropertyListFile(const std::string& path, PropertyListStrings* strings);

// Each format on its own.
bool ParseXmlPropertyList(const std::string& bytes, PropertyListStrings* strings);
bool ParseBinaryPropertyList(const std::string& bytes, PropertyListStrings* strings);

}  // namespace nimbral
