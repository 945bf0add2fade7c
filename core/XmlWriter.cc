#include "core/XmlWriter.h"

namespace nimbral {

std::string XmlEscape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

void WriteXmlText(std::ostream& out, const std::string& text) { out << text; }

void WriteXmlEscapedText(std::ostream& out, const std::string& text) { out << XmlEscape(text); }

void WriteXmlAttribute(std::ostream& out, const std::string& name, const std::string& value) {
  if (name.empty() || value.empty()) return;
  out << ' ' << name << "=\"" << XmlEscape(value) << '"';
}

}  // namespace nimbral
