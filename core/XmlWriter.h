#pragma once

#include <ostream>
#include <string>

#include "core/XmlEscape.h"

namespace nimbral {

// Writes `text` as given.
void WriteXmlText(std::ostream& out, const std::string& text);

// Writes `text` escaped with XmlEscape.
void WriteXmlEscapedText(std::ostream& out, const std::string& text);

// Writes ` name="escaped value"`, only when both name and value are non-empty.
void WriteXmlAttribute(std::ostream& out, const std::string& name, const std::string& value);

}  // namespace nimbral
