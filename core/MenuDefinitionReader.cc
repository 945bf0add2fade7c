#include "core/MenuDefinitionReader.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/MenuText.h"
#include "core/XmlParser.h"

namespace nimbral {
namespace {

const char* AttributeOr(const char** attributes, const char* name, const char* fallback) {
  const char* value = XmlParser::GetAttribute(attributes, "", name);
  return value ? value : fallback;
}

std::u16string Widen(const std::string& utf8) {
  // Shortcut texts in the file are ASCII (hexadecimal codes for the rest).
  return std::u16string(utf8.begin(), utf8.end());
}

class MenuDefinitionParser : public XmlParser {
 public:
  MenuDefinitionParser(std::istream* input, Menu* root) : XmlParser(input), root_(root) {}

 protected:
  void OnStartElement(const char* ns, const char* name, const char** attributes) override {
    if (std::strcmp(name, "menu") == 0) {
      StartMenu(AttributeOr(attributes, "title", ""));
    } else if (std::strcmp(name, "item") == 0) {
      StartItem(attributes);
    } else if (std::strcmp(name, "separator") == 0 && !menus_.empty()) {
      menus_.back()->Append(MenuItem::CreateSeparator());
    }
  }

  void OnEndElement(const char* ns, const char* name) override {
    if (std::strcmp(name, "menu") == 0 && !menus_.empty()) menus_.pop_back();
    if (std::strcmp(name, "item") == 0 && !items_.empty()) items_.pop_back();
  }

 private:
  void StartMenu(const char* title) {
    if (menus_.empty()) {
      root_->set_title(title);
      menus_.push_back(root_);
      return;
    }
    // A nested menu is the submenu of the item it stands in.
    std::shared_ptr<Menu> submenu = Menu::Create(title);
    if (!items_.empty() && items_.back()) items_.back()->set_submenu(submenu);
    submenu_keep_.push_back(submenu);
    menus_.push_back(submenu.get());
  }

  void StartItem(const char** attributes) {
    if (menus_.empty()) {
      items_.push_back(nullptr);
      return;
    }
    std::shared_ptr<MenuItem> item = MenuItem::Create(AttributeOr(attributes, "title", ""));
    item->set_tag(
        static_cast<int32_t>(std::strtol(AttributeOr(attributes, "tag", "0"), nullptr, 10)));
    const char* action = AttributeOr(attributes, "action", "");
    if (*action) {
      item->set_host_action(action);
    } else if (item->tag() != 0) {
      item->set_action(MenuItemAction::kMenuCommand);
    }
    if (const char* shortcut = XmlParser::GetAttribute(attributes, "", "shortcut")) {
      Shortcut parsed = ParseShortcut(Widen(shortcut));
      item->set_key_equivalent(parsed.key, parsed.modifiers);
    }
    menus_.back()->Append(item);
    items_.push_back(item);
  }

  Menu* root_;
  std::vector<Menu*> menus_;
  std::vector<std::shared_ptr<MenuItem>> items_;
  std::vector<std::shared_ptr<Menu>> submenu_keep_;
};

}  // namespace

bool ReadMenuDefinition(std::istream* input, Menu* menu) {
  MenuDefinitionParser parser(input, menu);
  return parser.Parse(false);
}

bool ReadMenuDefinitionFile(const std::string& path, Menu* menu) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  return ReadMenuDefinition(&file, menu);
}

}  // namespace nimbral
