#pragma once

#include <ostream>
#include <string>

namespace nimbral {

// `text` with "&", "<", ">" and the double quote replaced by their entities.
std::string XmlEscape(const std::string& text);

// Writes `text` as given.
void WriteXmlText(std::ostream& out, const std::string& text);

// Writes `text` escaped with XmlEscape.
void WriteXmlEscapedText(std::ostream& out, const std::string& text);

// Writes ` name="escaped value"`, only when both name and value are non-empty.
void WriteXmlAttribute(std::ostream& out, const std::string& name, const std::string& value);

}  // namespace nimbral
