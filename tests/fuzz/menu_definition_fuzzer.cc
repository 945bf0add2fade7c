// Menu descriptions and shortcut texts come from files and from page script:
// the XML reader, the shortcut parser and the description writer must accept
// any input, and a shortcut they read must write back and read the same.

#include <fuzzer/FuzzedDataProvider.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/Menu.h"
#include "core/MenuDefinitionReader.h"
#include "core/MenuText.h"

namespace {

std::u16string Utf16(FuzzedDataProvider& input) {
  std::string bytes = input.ConsumeRandomLengthString(64);
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                  static_cast<uint8_t>(bytes[i + 1]) << 8);
  }
  return text;
}

void CheckShortcut(const std::u16string& text) {
  nimbral::Shortcut shortcut = nimbral::ParseShortcut(text);
  if (shortcut.key == 0) return;
  const std::u16string written = nimbral::FormatShortcut(shortcut.key, shortcut.modifiers);
  nimbral::Shortcut again = nimbral::ParseShortcut(written);
  if (again.key != shortcut.key || again.modifiers != shortcut.modifiers) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  CheckShortcut(Utf16(input));

  auto item = nimbral::MenuItem::Create(input.ConsumeRandomLengthString(32));
  nimbral::MenuItemDescription description;
  description.separator = input.ConsumeBool();
  if (input.ConsumeBool()) description.tag = input.ConsumeIntegral<int32_t>();
  if (input.ConsumeBool()) description.title = input.ConsumeRandomLengthString(64);
  if (input.ConsumeBool()) description.enabled = input.ConsumeBool();
  if (input.ConsumeBool()) description.checked = input.ConsumeBool();
  if (input.ConsumeBool()) description.radio = input.ConsumeBool();
  if (input.ConsumeBool()) description.shortcut = Utf16(input);
  nimbral::ApplyDescription(*item, description);
  nimbral::DescribeItem(*item);
  const std::string title = input.ConsumeRandomLengthString(64);
  nimbral::RemoveAmpersandMarkers(nimbral::DoubleAmpersands(title));

  std::istringstream xml(input.ConsumeRemainingBytesAsString());
  auto menu = nimbral::Menu::Create();
  if (nimbral::ReadMenuDefinition(&xml, menu.get())) nimbral::MenuUpdateSnapshot(*menu);
  return 0;
}
