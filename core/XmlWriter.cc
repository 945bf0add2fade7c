#include "core/XmlWriter.h"

namespace nimbral {

void WriteXmlText(std::ostream& out, const std::string& text) { out << text; }

void WriteXmlEscapedText(std::ostream& out, const std::string& text) { out << XmlEscape(text); }

void WriteXmlAttribute(std::ostream& out, const std::string& name, const std::string& value) {
  if (name.empty() || value.empty()) return;
  out << ' ' << name << "=\"" << XmlEscape(value) << '"';
}

}  // namespace nimbral
