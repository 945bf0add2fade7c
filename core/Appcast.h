#pragma once

#include <string>
#include <vector>

namespace nimbral {

// One release in a software-update feed (an RSS "appcast").
struct AppcastItem {
  std::string version;   // the item's version ("version" element or enclosure attribute)
  std::string page_url;  // the release's page: the item's link, else its enclosure URL
};

struct Appcast {
  bool valid = false;
  std::string error;  // why the feed was refused, when not valid
  std::vector<AppcastItem> items;
};

// Reads a feed. External entities are refused and internal ones are never
// expanded, so a hostile feed cannot reach files or blow up in memory.
Appcast ParseAppcast(const std::string& text);

// Compares dotted versions ("8.0.10" > "8.0.9"; missing parts count as 0;
// a part's leading digits compare as a number, what follows as text).
// Negative, zero or positive, like strcmp.
int CompareVersions(const std::string& a, const std::string& b);

// The item with the highest version, or nullptr when there is none.
const AppcastItem* HighestItem(const Appcast& appcast);

}  // namespace nimbral
