#pragma once

#include <cstdint>

namespace nimbral {

// The app object's quit and terminate operations, as the application and its
// delegate use them. UI thread only.
class AppQuitProtocol {
 public:
  virtual ~AppQuitProtocol() = default;
  // Offers the page the quit command (tag 31017); the page may handle it.
  virtual void QuitApp() = 0;
  // Raises "app.terminate"; non-zero unless termination has already started.
  virtual int32_t Terminate() = 0;
  virtual bool IsExiting() const = 0;
};

// The process's app object behind that interface.
AppQuitProtocol& AppObjectQuitProtocol();

}  // namespace nimbral
