#pragma once

#include <string>

namespace nimbral {

// The application's small persistent settings (flags and texts), by key.
// A missing key reads as false or as an empty text.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;

  virtual bool GetBool(const std::string& key) = 0;
  // Answers whether the value was stored.
  virtual bool SetBool(const std::string& key, bool value) = 0;
  virtual std::string GetString(const std::string& key) = 0;
  virtual bool SetString(const std::string& key, const std::string& value) = 0;
  virtual bool Remove(const std::string& key) = 0;
};

}  // namespace nimbral
