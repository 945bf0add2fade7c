#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ReachabilityPort.h"

namespace nimbral {

// A reachability port whose answers the test sets: the network flags, the
// address list, and reports to the live watch of a host on demand. The test
// keeps `state` while the port itself goes to its user.
class FakeReachabilityPort : public ReachabilityPort {
 public:
  struct Watched {
    std::string host;
    FlagsCallback callback;
    bool alive = true;
  };
  struct State {
    std::optional<uint32_t> network_flags = 0u;
    std::vector<std::string> addresses = {"127.0.0.1"};
    std::vector<std::shared_ptr<Watched>> watches;  // every watch ever made, in order
    int network_reads = 0;

    // Calls the callback of the live watch of `host`; false when there is none.
    bool Report(const std::string& host, uint32_t flags) {
      for (const auto& watch : watches) {
        if (watch->alive && watch->host == host) {
          FlagsCallback callback = watch->callback;
          callback(flags);
          return true;
        }
      }
      return false;
    }
    std::vector<std::string> LiveHosts() const {
      std::vector<std::string> hosts;
      for (const auto& watch : watches) {
        if (watch->alive) hosts.push_back(watch->host);
      }
      return hosts;
    }
  };

  FakeReachabilityPort() : state_(std::make_shared<State>()) {}
  std::shared_ptr<State> state() const { return state_; }

  std::unique_ptr<ReachabilityTarget> Watch(const std::string& host,
                                            FlagsCallback callback) override {
    auto watch = std::make_shared<Watched>(Watched{host, std::move(callback)});
    state_->watches.push_back(watch);
    return std::make_unique<Target>(watch);
  }
  std::optional<uint32_t> NetworkFlags() override {
    ++state_->network_reads;
    return state_->network_flags;
  }
  std::vector<std::string> Ipv4Addresses() override { return state_->addresses; }

 private:
  class Target : public ReachabilityTarget {
   public:
    explicit Target(std::shared_ptr<Watched> watch) : watch_(std::move(watch)) {}
    ~Target() override { watch_->alive = false; }

   private:
    std::shared_ptr<Watched> watch_;
  };

  std::shared_ptr<State> state_;
};

}  // namespace nimbral
