#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/UserDefaults.h"

namespace nimbral {

// User defaults kept in a key file (the desktop's "[Group]" / "key=value"
// format) in the group "[Defaults]". Every call reads the file; every change
// rewrites it through a temporary file and a rename, keeping other groups,
// keys and comments. Values are escaped as key files escape them (\s \n \t
// \r \\); booleans are "true" and "false" ("1" and "0" also read).
//
// Keys must be non-empty and consist of letters, digits, "-", "_" and ".";
// other keys are refused (false, nothing written).
class KeyFileUserDefaults : public UserDefaults {
 public:
  explicit KeyFileUserDefaults(std::string path);

  // $XDG_CONFIG_HOME/nimbral/defaults.conf
  static std::string DefaultPath();

  bool GetBool(const std::string& key) override;
  bool SetBool(const std::string& key, bool value) override;
  std::string GetString(const std::string& key) override;
  bool SetString(const std::string& key, const std::string& value) override;
  bool Remove(const std::string& key) override;

  const std::string& path() const { return path_; }

 private:
  bool Lookup(const std::string& key, std::string* value) const;
  // Replaces (or with `remove`, deletes) the key's line and rewrites the file.
  bool Write(const std::string& key, const std::string& value, bool remove);

  std::string path_;
};

// Undoes the escapes of a key-file value (\s, \n, \t, \r and a backslash before
// any other character), as desktop entries and the defaults file write them.
std::string UnescapeKeyFileValue(const std::string& value);

}  // namespace nimbral
