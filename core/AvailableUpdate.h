#pragma once

#include <string>

namespace nimbral {

// The newer version an update check has found, shared by the checker and
// the script's app.info.update. UI thread only.
struct AvailableUpdate {
  std::string version;   // empty: no newer version known
  std::string page_url;  // its https download page
};

const AvailableUpdate& GetAvailableUpdate();
void SetAvailableUpdate(const AvailableUpdate& update);

}  // namespace nimbral
