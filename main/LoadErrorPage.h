#pragma once

#include <string>

namespace nimbral {

// The page shown in place of a failed load: the offline page for network
// failures of the main frame, an explanation for other main-frame failures,
// a blank page for sub-frames.
std::string LoadErrorPageText(bool is_main_frame, int error_code, const std::string& failed_url);

}  // namespace nimbral
