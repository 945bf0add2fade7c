#pragma once

#include <string>

namespace nimbral {

// Makes a new folder "<parent>/<prefix>XXXXXX" (random letters) that is ours
// alone: a real directory, owned by this user, mode 0700. False with
// `reason` set when it cannot be made or turns out otherwise.
bool MakePrivateFolder(const std::string& parent, const std::string& prefix, std::string* folder,
                       std::string* reason);

}  // namespace nimbral
