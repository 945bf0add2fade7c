#include "core/XmlEscape.h"

namespace nimbral {

std::string XmlEscape(const std::string& text) {
  // One left-to-right pass gives the same result as the four ordered passes:
  // no replacement text contains a byte that a later pass would replace.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace nimbral
