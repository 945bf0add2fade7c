#pragma once

#include <istream>
#include <string>

#include "core/Menu.h"

namespace nimbral {

// Reads a menu definition file into a menu: nested <menu title> and <item>
// elements and <separator/>. An item names a tag (a menu command for the key
// window) and/or a host action (`action`, run by the application), and may
// carry a `shortcut` in the script's text form ("x+q"):
//
//   <menu title="MainMenu">
//     <item title="Edit"><menu title="Edit">
//       <item title="Copy" tag="31012" shortcut="x+c"/>
//     </menu></item>
//   </menu>
//
// False (and `menu` as far as it was read) when the file is not well formed.
bool ReadMenuDefinition(std::istream* input, Menu* menu);
bool ReadMenuDefinitionFile(const std::string& path, Menu* menu);

}  // namespace nimbral
