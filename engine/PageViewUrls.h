#pragma once

#include <cstdint>
#include <string>

namespace nimbral {

// The address the UI process's own view of a page shows. The toolkit layer
// sets the look-up; without one no view is known.
using PageViewUrlLookup = bool (*)(uint64_t page_id, std::string* url);
void SetPageViewUrlLookup(PageViewUrlLookup lookup);
// False when no view shows page `page_id` or the view has no address yet.
bool PageViewUrl(uint64_t page_id, std::string* url);

}  // namespace nimbral
