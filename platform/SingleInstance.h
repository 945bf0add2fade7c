#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbral {

// One running host per user session. The first launch becomes the primary
// instance; a later launch hands its URLs (or a request to show itself) to it
// and ends.
class SingleInstance {
 public:
  enum class Role {
    kPrimary,  // this process is the instance; later launches reach it
    kRemote,   // another instance runs and has been given the arguments
    kLone,     // no session bus: this process runs on its own
  };

  struct Handlers {
    // URLs handed over by a later launch, in the order given.
    std::function<void(const std::vector<std::string>& urls)> open;
    // A later launch without URLs: the user wants to see the program.
    std::function<void()> activate;
  };

  virtual ~SingleInstance() = default;
  // Registers this process before the toolkit and the browser start. As the
  // remote launch, `urls` (or, when empty, an activation) go to the primary
  // instance before this returns. Handlers run on the UI thread later.
  virtual Role Claim(const std::vector<std::string>& urls, Handlers handlers) = 0;

  // The session manager asks whether the session may end (logout): the
  // primary instance runs `handler`, and the logout waits until
  // ReleaseSessionEnd or a bounded delay, whichever comes first.
  virtual void SetSessionEndHandler(std::function<void()> handler) {}
  virtual void ReleaseSessionEnd() {}
};

// The session's single-instance service. Defined by the platform
// implementation, so only the executable links it.
std::unique_ptr<SingleInstance> CreateSingleInstance(const std::string& application_id);

// Makes the installed desktop entry `desktop_id` the default handler of URL
// `scheme` when the desktop has none yet. True when it is (or already was) the
// handler; false when the entry is not installed, another program handles the
// scheme, or the setting cannot be written. May touch files: file thread.
bool RegisterDefaultSchemeHandler(const std::string& scheme, const std::string& desktop_id);

}  // namespace nimbral
