#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/Browser.h"
#include "engine/Client.h"

namespace nimbral {

class CrossOriginList;
class BrowserGtk;

// The main frame of a web view. Sub-frames stay inside the web process.
class MainFrameGtk : public Frame {
 public:
  explicit MainFrameGtk(BrowserGtk* browser) : browser_(browser) {}
  bool IsMain() const override { return true; }
  std::string GetURL() const override;
  void LoadURL(const std::string& url) override;
  void ExecuteJavaScript(const std::string& script, const std::string& script_url) override;
  void ReadHeadAttributes(const std::vector<std::string>& names,
                          std::function<void(const std::vector<std::string>&)> done) override;
  void Detach() { browser_ = nullptr; }

 private:
  BrowserGtk* browser_;
};

// A WebKitWebView inside a host window, reporting to a Client.
class BrowserGtk : public Browser, public std::enable_shared_from_this<BrowserGtk> {
 public:
  BrowserGtk(int id, WebKitWebView* view, const WindowInfo& info, std::shared_ptr<Client> client,
             const CrossOriginList* cross_origin, std::function<void(BrowserGtk*)> on_closed);
  ~BrowserGtk() override;

  int GetIdentifier() const override { return id_; }
  uint64_t GetPageId() const override { return view_ ? webkit_web_view_get_page_id(view_) : 0; }
  WindowHandle GetWindowHandle() const override { return info_.parent; }
  bool IsPopup() const override { return info_.is_popup; }
  std::shared_ptr<Frame> GetMainFrame() override { return main_frame_; }
  std::string GetTitle() const override;
  void Reload() override;
  void ReloadIgnoreCache() override;
  void CloseBrowser() override;
  bool CanGoBack() const override;
  bool CanGoForward() const override;
  void GoBack() override;
  void GoForward() override;
  void StopLoad() override;
  void ExecuteEditCommand(EditCommand command) override;
  void ShowDevTools() override;
  void SetFocus() override;

  WebKitWebView* view() const { return view_; }
  std::shared_ptr<Client> client() const { return client_; }
  // Whether a document has committed in the main frame.
  bool committed() const { return committed_; }
  // Makes the web view for a window this browser's page opens (nullptr
  // refuses it). Set before Start.
  using PopupViewFactory =
      std::function<WebKitWebView*(BrowserGtk& parent, const std::string& url, bool user_gesture)>;
  void set_popup_view_factory(PopupViewFactory factory) {
    popup_view_factory_ = std::move(factory);
  }
  // Connects the signals and reports OnAfterCreated.
  void Start(const std::string& url);
  // The host window is going away: report OnBeforeClose and drop the view.
  void OnHostDestroyed();

 private:
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                               GError* error, gpointer self);
  static void OnTitleNotify(GObject* view, GParamSpec* property, gpointer self);
  void ReportTitle();
  static void OnCloseRequest(WebKitWebView* view, gpointer self);
  static gboolean OnKeyPress(GtkWidget* view, GdkEventKey* event, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static gboolean OnPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);

  void LoadRedirected();
  // Notes a main-frame address this view was let go to (see PageNavigations).
  void NoteApproved(const char* uri);
  void ReportNavState();
  void LoadCommitted();
  void LoadFinished();
  bool LoadFailed(const std::string& uri, const GError* error);
  int MainResourceStatus() const;
  void UpdateCrossOriginAllowlist(const std::string& url);

  int id_;
  WebKitWebView* view_;
  WindowInfo info_;
  std::shared_ptr<Client> client_;
  const CrossOriginList* cross_origin_;
  std::function<void(BrowserGtk*)> on_closed_;
  std::shared_ptr<MainFrameGtk> main_frame_;
  PopupViewFactory popup_view_factory_;
  bool skip_next_finish_ = false;  // the failed load was replaced by an error page
  bool closed_ = false;
  bool committed_ = false;
};

}  // namespace nimbral
