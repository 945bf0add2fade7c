#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/Tasks.h"

namespace nimbral {

// Runs posted tasks when the test calls RunPending; the constructing thread
// is the UI thread. Installs itself as the kUI runner while it lives.
class FakeUiTaskRunner : public TaskRunner {
 public:
  FakeUiTaskRunner();
  ~FakeUiTaskRunner() override;
  bool PostTask(Task task) override;
  bool PostDelayedTask(Task task, int64_t delay_ms) override;
  bool RunsTasksOnCurrentThread() const override;
  void RunPending();

 private:
  std::thread::id thread_;
  std::deque<Task> tasks_;
};

class FakeHostWindow : public HostWindow {
 public:
  explicit FakeHostWindow(WindowHandle handle) : handle_(handle) {}
  WindowHandle GetHandle() const override { return handle_; }
  void SetTitle(const std::string& title) override { title_ = title; }
  std::string GetTitle() const override { return title_; }
  void Show() override { visible_ = true; }
  bool IsVisible() const override { return visible_; }
  void Close() override;
  void SetClosedCallback(std::function<void()> on_closed) override { on_closed_ = on_closed; }

  std::function<void()> on_destroy;  // set by the engine

 private:
  WindowHandle handle_;
  std::string title_;
  bool visible_ = false;
  bool closed_ = false;
  std::function<void()> on_closed_;
};

class FakeFrame : public Frame {
 public:
  bool IsMain() const override { return true; }
  std::string GetURL() const override { return url; }
  void LoadURL(const std::string& new_url) override { url = new_url; }
  std::string url;
};

class FakeBrowser : public Browser {
 public:
  FakeBrowser(int id, WindowHandle parent) : id_(id), parent_(parent) {}
  int GetIdentifier() const override { return id_; }
  WindowHandle GetWindowHandle() const override { return parent_; }
  bool IsPopup() const override { return popup; }
  std::shared_ptr<Frame> GetMainFrame() override { return frame; }
  std::string GetTitle() const override { return title; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void CloseBrowser() override;

  std::shared_ptr<FakeFrame> frame = std::make_shared<FakeFrame>();
  std::string title;
  std::shared_ptr<Client> client;
  FakeHostWindow* host = nullptr;
  bool popup = false;

 private:
  int id_;
  WindowHandle parent_;
};

// An engine without a toolkit: windows and browsers are plain objects and the
// test drives page events itself.
class FakeEngine : public Engine {
 public:
  ~FakeEngine() override;
  bool Initialize(const EngineSettings& settings) override;
  void RunMessageLoop() override {}
  void QuitMessageLoop() override { quit_requested = true; }
  // Closes every window, as the real engine does.
  void Shutdown() override;
  bool RegisterCustomScheme(const std::string& scheme, const SchemeOptions& options) override;
  bool RegisterSchemeHandlerFactory(const std::string& scheme, const std::string& domain,
                                    std::shared_ptr<SchemeHandlerFactory> factory) override;
  bool AddCrossOriginWhitelistEntry(const std::string& source_origin,
                                    const std::string& target_protocol,
                                    const std::string& target_domain,
                                    bool allow_target_subdomains) override;
  HostWindow* CreateHostWindow(const HostWindowOptions& options) override;
  bool CreateBrowser(const WindowInfo& info, std::shared_ptr<Client> client, const std::string& url,
                     const BrowserSettings& settings) override;

  // Page events of a browser, as the real engine reports them.
  void CommitLoad(FakeBrowser& browser, const std::string& url);
  void FinishLoad(FakeBrowser& browser, int status);
  void ChangeTitle(FakeBrowser& browser, const std::string& title);
  // The page of `parent` opens a window: asks the client and, when it lets
  // the window open, creates the popup browser in the window it prepared.
  // nullptr when refused.
  std::shared_ptr<FakeBrowser> OpenPopup(FakeBrowser& parent, const std::string& url,
                                         const PopupFeatures& features);

  EngineSettings settings;
  std::map<std::string, SchemeOptions> schemes;
  std::map<std::string, std::shared_ptr<SchemeHandlerFactory>> factories;  // by "scheme://domain"
  std::vector<std::string> cross_origin_entries;  // "origin protocol domain subdomains"
  std::vector<std::unique_ptr<FakeHostWindow>> windows;
  std::vector<std::shared_ptr<FakeBrowser>> browsers;
  bool quit_requested = false;
};

}  // namespace nimbral
