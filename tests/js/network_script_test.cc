// app.network from page script, through the real bridge, over a fake port.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/AppObject.h"
#include "api/EventObject.h"
#include "api/NetworkServicesInstance.h"
#include "api/ScriptInstaller.h"
#include "bridge/host/BridgeHost.h"
#include "core/AppConfig.h"
#include "core/CommandLine.h"
#include "engine/Url.h"
#include "tests/fakes/FakeReachabilityPort.h"
#include "tests/js/JsTestPage.h"

namespace nimbral {
namespace {

using testing_js::JsTestPage;

// The start URL's host, which the services watch from the start (other tests
// may have loaded another configuration).
std::string StartHost() {
  // The host is read from the configured start URL, which the services watch from the start, so
  // the test compares against this rather than a fixed name.
  UrlParts parts;
  EXPECT_TRUE(ParseURL(AppConfig::GetInstance()->main_url(), &parts));
  return parts.host;
}

// Fixture that rebuilds the network services for each test around a fake reachability port whose
// state the test can read and drive.
class NetworkScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandLine::Init(1, std::vector<const char*>{"nimbral"}.data());
    BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
    EventManager::ResetForTesting();
    // Destroys any services left from an earlier test so that the factory below is used by a fresh
    // instance.
    DestroyNetworkServices();
    SetReachabilityPortFactory([this]() {
      auto port = std::make_unique<FakeReachabilityPort>();
      // port_ shares the fake's state, so the test can inspect live hosts and set flags while the
      // services own the port itself.
      port_ = port->state();
      return port;
    });
    GetNetworkServices();  // as the application does at start-up
  }
  void TearDown() override {
    // Services go before the factory is cleared, and port_ still holds the shared state until the
    // fixture is destroyed.
    DestroyNetworkServices();
    SetReachabilityPortFactory(nullptr);
    EventManager::ResetForTesting();
  }

  // Cases run in order on the caller's page, so globals set by one case are seen by the next.
  void ExpectCases(JsTestPage& page,
                   const std::vector<std::pair<const char*, const char*>>& cases) {
    for (const auto& [script, expected] : cases) EXPECT_EQ(page.Eval(script), expected) << script;
  }

  std::shared_ptr<FakeReachabilityPort::State> port_;
};

// Argument checks mirror the menu objects: one string argument only, anything else is a count or
// type error.
TEST_F(NetworkScriptTest, TableAndArgumentChecks) {
  JsTestPage page;
  ExpectCases(
      page,
      {
          {"Object.keys(app.network).join()", "\"addCheckHosts,available,removeCheckHosts\""},
          {"typeof app.network.addCheckHosts + typeof app.network.removeCheckHosts",
           "\"functionfunction\""},
          {"app.network.addCheckHosts()", "throws: invalid argument count"},
          {"app.network.addCheckHosts('a.example', 'b.example')", "throws: invalid argument count"},
          {"app.network.addCheckHosts(5)", "throws: invalid argument type"},
          {"app.network.addCheckHosts(['a.example'])", "throws: invalid argument type"},
          {"app.network.removeCheckHosts()", "throws: invalid argument count"},
          {"app.network.removeCheckHosts(null)", "throws: invalid argument type"},
      });
  // The refused calls watched nothing beyond the start URL's host.
  EXPECT_EQ(port_->LiveHosts(), std::vector<std::string>{StartHost()});
}

// Adding the same host twice leaves one watch, and removing a host that was never added is
// ignored.
TEST_F(NetworkScriptTest, CheckHostsComeAndGo) {
  JsTestPage page;
  EXPECT_EQ(page.Eval("app.network.addCheckHosts('chat.example.com')"), "undefined");
  EXPECT_EQ(page.Eval("app.network.addCheckHosts('chat.example.com')"), "undefined");
  EXPECT_EQ(port_->LiveHosts(), (std::vector<std::string>{StartHost(), "chat.example.com"}));
  page.Eval("app.network.removeCheckHosts('chat.example.com')");
  page.Eval("app.network.removeCheckHosts('never.example')");
  EXPECT_EQ(port_->LiveHosts(), std::vector<std::string>{StartHost()});
}

// Writes to available are ignored. Once the port reports reachable, two reads give true while the
// listener hears a single event with arguments name, 1 and an empty string.
TEST_F(NetworkScriptTest, AvailableIsReadOnlyAndRaisesTheEventOnChange) {
  JsTestPage page;
  page.Eval(
      "globalThis.heard = [];"
      "app.events.register('network.available', function () { heard.push([...arguments]) });");
  ExpectCases(page, {
                        {"app.network.available", "false"},
                        {"app.network.available = true; app.network.available", "false"},
                        {"JSON.stringify(heard)", "\"[]\""},
                    });
  port_->network_flags = kReachabilityReachable;
  ExpectCases(page, {
                        {"[app.network.available, app.network.available].join()", "\"true,true\""},
                        {"JSON.stringify(heard)", "\"[[\\\"network.available\\\",1,\\\"\\\"]]\""},
                    });
  // With unreadable flags, available falls back to false.
  port_->network_flags = std::nullopt;  // cannot be read: false
  EXPECT_EQ(page.Eval("app.network.available"), "false");
}

// Each report raises network.available with the new state and then network.ipaddrchange with no
// value, so the listener writes the bare name.
TEST_F(NetworkScriptTest, ReportsReachListenersInOrder) {
  JsTestPage page;
  page.Eval(
      "globalThis.heard = [];"
      "['network.available', 'network.ipaddrchange'].forEach(function (name) {"
      "  app.events.register(name, function (n, v) { heard.push(v === undefined ? n : n + ' ' + v) "
      "})"
      "});");
  port_->Report(StartHost(), kReachabilityReachable);
  port_->addresses.push_back("10.0.0.2");
  port_->Report(StartHost(), 0);
  EXPECT_EQ(page.Eval("heard.join('|')"),
            "\"network.available 1|network.ipaddrchange|network.available 0|"
            "network.ipaddrchange\"");
}

// Closing all windows (the last step of termination) stops watching; the
// instance itself lives on until the application deletes it.
TEST_F(NetworkScriptTest, ClosingAllWindowsStopsListening) {
  // Delegate that only counts CloseAllWindows calls.
  struct Windows : AppTerminationDelegate {
    void CloseAllWindows() override { ++closed; }
    void ReadyToTerminate() override {}
    int closed = 0;
  } windows;
  JsTestPage page;
  page.Eval("app.network.addCheckHosts('chat.example.com')");
  AppObjectImpl::GetInstance()->set_termination_delegate(&windows);
  // Stops the watching and posts the ready-to-terminate step, which runs during the pump below.
  AppObjectImpl::GetInstance()->CloseAllWindows();
  testing_js::PumpHostIdle();  // runs the ready-to-terminate step posted meanwhile
  // Cleared before the asserts, so a failure cannot leave a pointer to the stack object in the
  // singleton.
  AppObjectImpl::GetInstance()->set_termination_delegate(nullptr);
  EXPECT_EQ(windows.closed, 1);
  EXPECT_TRUE(port_->LiveHosts().empty());
  // The instance created in SetUp still exists, so GetNetworkServices returns it rather than
  // building a new one.
  EXPECT_EQ(GetNetworkServicesIfCreated(), GetNetworkServices());
}

}  // namespace
}  // namespace nimbral
