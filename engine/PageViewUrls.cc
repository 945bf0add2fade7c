#include "engine/PageViewUrls.h"

namespace nimbral {
namespace {

PageViewUrlLookup g_lookup = nullptr;

}  // namespace

void SetPageViewUrlLookup(PageViewUrlLookup lookup) { g_lookup = lookup; }

bool PageViewUrl(uint64_t page_id, std::string* url) { return g_lookup && g_lookup(page_id, url); }

}  // namespace nimbral
