#include "engine/gtk/Browser_gtk.h"

#include <vector>

#include "core/NimbralSwitches.h"
#include "engine/CrossOriginList.h"
#include "engine/PageNavigations.h"
#include "engine/ScriptBridgePort.h"
#include "engine/ScriptDialog.h"
#include "engine/Tasks.h"
#include "engine/gtk/ContextMenu_gtk.h"
#include "engine/gtk/KeyCodes_gtk.h"
#include "engine/gtk/NetError_gtk.h"
#include "engine/gtk/PageNotifications_gtk.h"
#include "engine/gtk/WebProcessWatch_gtk.h"

namespace nimbral {

std::string MainFrameGtk::GetURL() const {
  // Before its first document commits a frame shows no URL, although the
  // view already names the one it is loading.
  if (!browser_ || !browser_->committed()) return std::string();
  const char* uri = webkit_web_view_get_uri(browser_->view());
  return uri ? uri : "";
}

void MainFrameGtk::LoadURL(const std::string& url) {
  if (browser_) webkit_web_view_load_uri(browser_->view(), url.c_str());
}

void MainFrameGtk::ExecuteJavaScript(const std::string& script, const std::string& script_url) {
  if (!browser_) return;
  webkit_web_view_evaluate_javascript(browser_->view(), script.data(),
                                      static_cast<gssize>(script.size()), nullptr,
                                      script_url.c_str(), nullptr, nullptr, nullptr);
}

namespace {

// The world in which the host reads a page's DOM: page script shares the DOM
// with it but not its prototypes and globals, so it cannot fake the answers.
const char kHostScriptWorld[] = "nimbral-host";

struct HeadAttributesRead {
  std::weak_ptr<BrowserGtk> browser;
  size_t count = 0;
  std::function<void(const std::vector<std::string>&)> done;
};

void OnHeadAttributesRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<HeadAttributesRead> read(static_cast<HeadAttributesRead*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    g_error_free(error);  // the page went away or refused script: not checked
    return;
  }
  std::vector<std::string> values(read->count);
  if (jsc_value_is_array(value)) {
    for (size_t i = 0; i < read->count; ++i) {
      JSCValue* item = jsc_value_object_get_property_at_index(value, static_cast<guint>(i));
      if (jsc_value_is_string(item)) {
        gchar* text = jsc_value_to_string(item);
        values[i] = text ? text : "";
        g_free(text);
      }
      g_object_unref(item);
    }
  }
  g_object_unref(value);
  if (!read->browser.expired() && read->done) read->done(values);
}

}  // namespace

void MainFrameGtk::ReadHeadAttributes(const std::vector<std::string>& names,
                                      std::function<void(const std::vector<std::string>&)> done) {
  if (!browser_) return;
  // The names are the host's own constants; only plain attribute names pass.
  std::string list;
  for (const std::string& name : names) {
    if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") !=
        std::string::npos) {
      return;
    }
    list += (list.empty() ? "'" : ",'") + name + "'";
  }
  std::string script =
      "(function(names){var head=document.head;return names.map(function(n){"
      "var v=head?head.getAttribute(n):null;return v===null?'':String(v);});})([" +
      list + "])";
  auto* read = new HeadAttributesRead{browser_->shared_from_this(), names.size(), std::move(done)};
  webkit_web_view_evaluate_javascript(browser_->view(), script.data(),
                                      static_cast<gssize>(script.size()), kHostScriptWorld, nullptr,
                                      nullptr, &OnHeadAttributesRead, read);
}

BrowserGtk::BrowserGtk(int id, WebKitWebView* view, const WindowInfo& info,
                       std::shared_ptr<Client> client, const CrossOriginList* cross_origin,
                       std::function<void(BrowserGtk*)> on_closed)
    : id_(id),
      view_(WEBKIT_WEB_VIEW(g_object_ref_sink(view))),
      info_(info),
      client_(std::move(client)),
      cross_origin_(cross_origin),
      on_closed_(std::move(on_closed)),
      main_frame_(std::make_shared<MainFrameGtk>(this)) {}

BrowserGtk::~BrowserGtk() {
  main_frame_->Detach();
  if (view_) {
    PageNavigations::GetInstance()->Forget(webkit_web_view_get_page_id(view_));
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(view_);
  }
}

void BrowserGtk::Start(const std::string& url) {
  g_signal_connect(view_, "load-changed", G_CALLBACK(&BrowserGtk::OnLoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(&BrowserGtk::OnLoadFailed), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(&BrowserGtk::OnTitleNotify), this);
  g_signal_connect(view_, "close", G_CALLBACK(&BrowserGtk::OnCloseRequest), this);
  g_signal_connect(view_, "create", G_CALLBACK(&BrowserGtk::OnCreate), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&BrowserGtk::OnDecidePolicy), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(&BrowserGtk::OnScriptDialog), this);
  g_signal_connect(view_, "print", G_CALLBACK(&BrowserGtk::OnPrint), this);
  // Connected before WebKit's own handler runs: the host sees keys first.
  g_signal_connect(view_, "key-press-event", G_CALLBACK(&BrowserGtk::OnKeyPress), this);
  ConnectContextMenu(this);
  ConnectPageNotifications(this);
  WebProcessWatchGtk::Attach(view_);
  if (LifeSpanHandler* life_span = client_->GetLifeSpanHandler()) {
    life_span->OnAfterCreated(shared_from_this());
  }
  if (!url.empty()) webkit_web_view_load_uri(view_, url.c_str());
}

std::string BrowserGtk::GetTitle() const {
  const char* title = view_ ? webkit_web_view_get_title(view_) : nullptr;
  return title ? title : "";
}

void BrowserGtk::Reload() {
  if (view_) webkit_web_view_reload(view_);
}

void BrowserGtk::ReloadIgnoreCache() {
  if (view_) webkit_web_view_reload_bypass_cache(view_);
}

bool BrowserGtk::CanGoBack() const { return view_ && webkit_web_view_can_go_back(view_); }

bool BrowserGtk::CanGoForward() const { return view_ && webkit_web_view_can_go_forward(view_); }

void BrowserGtk::GoBack() {
  if (view_) webkit_web_view_go_back(view_);
}

void BrowserGtk::GoForward() {
  if (view_) webkit_web_view_go_forward(view_);
}

void BrowserGtk::StopLoad() {
  if (view_) webkit_web_view_stop_loading(view_);
}

void BrowserGtk::ExecuteEditCommand(EditCommand command) {
  if (!view_) return;
  const char* name = WEBKIT_EDITING_COMMAND_COPY;
  switch (command) {
    case EditCommand::kCut:
      name = WEBKIT_EDITING_COMMAND_CUT;
      break;
    case EditCommand::kCopy:
      name = WEBKIT_EDITING_COMMAND_COPY;
      break;
    case EditCommand::kPaste:
      name = WEBKIT_EDITING_COMMAND_PASTE;
      break;
    case EditCommand::kUndo:
      name = WEBKIT_EDITING_COMMAND_UNDO;
      break;
    case EditCommand::kRedo:
      name = WEBKIT_EDITING_COMMAND_REDO;
      break;
    case EditCommand::kSelectAll:
      name = WEBKIT_EDITING_COMMAND_SELECT_ALL;
      break;
  }
  webkit_web_view_execute_editing_command(view_, name);
}

void BrowserGtk::ShowDevTools() {
  if (!view_) return;
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  if (!webkit_settings_get_enable_developer_extras(settings)) return;
  webkit_web_inspector_show(webkit_web_view_get_inspector(view_));
}

void BrowserGtk::SetFocus() {
  if (view_) gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void BrowserGtk::CloseBrowser() {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (closed_) return;
  // Closing the host window closes the browser (OnHostDestroyed).
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  if (GTK_IS_WINDOW(window)) {
    gtk_widget_destroy(window);
  } else {
    OnHostDestroyed();
  }
}

void BrowserGtk::OnHostDestroyed() {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (closed_) return;
  closed_ = true;
  std::shared_ptr<BrowserGtk> keep = shared_from_this();
  g_signal_handlers_disconnect_by_data(view_, this);
  webkit_web_view_stop_loading(view_);
  if (LifeSpanHandler* life_span = client_->GetLifeSpanHandler()) life_span->OnBeforeClose(keep);
  if (on_closed_) on_closed_(this);
}

void BrowserGtk::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  auto* browser = static_cast<BrowserGtk*>(self);
  if (event == WEBKIT_LOAD_REDIRECTED) browser->LoadRedirected();
  if (event == WEBKIT_LOAD_COMMITTED) browser->LoadCommitted();
  if (event == WEBKIT_LOAD_FINISHED) browser->LoadFinished();
}

gboolean BrowserGtk::OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                  GError* error, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  return static_cast<BrowserGtk*>(self)->LoadFailed(uri ? uri : "", error) ? TRUE : FALSE;
}

void BrowserGtk::OnTitleNotify(GObject* view, GParamSpec* property, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  auto* browser = static_cast<BrowserGtk*>(self);
  if (!browser->GetTitle().empty()) return browser->ReportTitle();
  // WebKit clears the title when the web process ends, before it reports the
  // end: judged a main-loop turn later, when a crash's reload is known (the
  // window keeps the page's title until the reloaded page sets it again).
  std::weak_ptr<BrowserGtk> weak = browser->shared_from_this();
  PostTask(ThreadId::kUI, [weak]() {
    std::shared_ptr<BrowserGtk> alive = weak.lock();
    if (!alive || !alive->view_ || !alive->GetTitle().empty()) return;
    if (WebProcessWatchGtk::KeepsTitle(alive->view_)) return;
    alive->ReportTitle();
  });
}

void BrowserGtk::ReportTitle() {
  if (DisplayHandler* display = client_->GetDisplayHandler()) {
    display->OnTitleChange(shared_from_this(), GetTitle());
  }
}

void BrowserGtk::OnCloseRequest(WebKitWebView* view, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  static_cast<BrowserGtk*>(self)->CloseBrowser();
}

gboolean BrowserGtk::OnKeyPress(GtkWidget* view, GdkEventKey* event, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  auto* browser = static_cast<BrowserGtk*>(self);
  KeyboardHandler* keyboard = browser->client_->GetKeyboardHandler();
  if (!keyboard) return FALSE;
  KeyEvent key;
  key.key_code = VirtualKeyCodeFromGdk(event->keyval);
  key.modifiers = KeyModifiersFromGdk(event->state, event->keyval);
  if (key.key_code == 0) return FALSE;
  return keyboard->OnKeyEvent(browser->shared_from_this(), key) ? TRUE : FALSE;
}

GtkWidget* BrowserGtk::OnCreate(WebKitWebView* view, WebKitNavigationAction* action,
                                gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  auto* browser = static_cast<BrowserGtk*>(self);
  if (!browser->popup_view_factory_) return nullptr;
  // The opener's script stands still in window.open until this returns.
  ScopedPageWaitsForUi waits(webkit_web_view_get_page_id(view));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  WebKitWebView* popup = browser->popup_view_factory_(
      *browser, uri ? uri : "", webkit_navigation_action_is_user_gesture(action));
  return popup ? GTK_WIDGET(popup) : nullptr;
}

gboolean BrowserGtk::OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                    gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  const ScriptDialogRunner& runner = GetScriptDialogRunner();
  ScriptDialogRequest request;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      request.kind = ScriptDialogKind::kAlert;
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      request.kind = ScriptDialogKind::kConfirm;
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      request.kind = ScriptDialogKind::kPrompt;
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      request.kind = ScriptDialogKind::kConfirm;
      break;
    default:
      return FALSE;
  }
  if (!runner) return FALSE;
  const char* message = webkit_script_dialog_get_message(dialog);
  request.message = message ? message : "";
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM &&
      request.message.empty()) {
    request.message = "Leave this page? Changes you made may not be saved.";
  }
  if (request.kind == ScriptDialogKind::kPrompt) {
    const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
    request.default_text = text ? text : "";
  }
  request.page_id = webkit_web_view_get_page_id(view);
  // The page's script stands still until the dialog is answered. The host
  // shows the dialog itself so that it knows how long that is.
  ScopedPageWaitsForUi waits(request.page_id);
  ScriptDialogAnswer answer = runner(request);
  if (request.kind == ScriptDialogKind::kConfirm) {
    webkit_script_dialog_confirm_set_confirmed(dialog, answer.accepted);
  } else if (request.kind == ScriptDialogKind::kPrompt) {
    webkit_script_dialog_prompt_set_text(dialog, answer.accepted ? answer.text.c_str() : nullptr);
  }
  return TRUE;
}

gboolean BrowserGtk::OnPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  // window.print() holds the page's script while the print dialog is up.
  ScopedPageWaitsForUi waits(webkit_web_view_get_page_id(view));
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  webkit_print_operation_run_dialog(operation,
                                    GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  return TRUE;
}

namespace {

NavigationType NavigationTypeOf(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return NavigationType::kLinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      return NavigationType::kFormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return NavigationType::kBackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return NavigationType::kReload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationType::kFormResubmitted;
    default:
      return NavigationType::kOther;
  }
}

}  // namespace

gboolean BrowserGtk::OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* browser = static_cast<BrowserGtk*>(self);
  // Some navigations (a new window's first one among them) hold the page's
  // script until they are decided.
  ScopedPageWaitsForUi waits(webkit_web_view_get_page_id(view));
  RequestHandler* handler = browser->client_->GetRequestHandler();
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // Server redirects are reported once, from the load's redirected event.
  if (!handler || !action || webkit_navigation_action_is_redirect(action)) {
    browser->NoteApproved(uri);
    return FALSE;
  }
  NavigationType navigation =
      NavigationTypeOf(webkit_navigation_action_get_navigation_type(action));
  if (!handler->OnBeforeBrowse(browser->shared_from_this(), browser->main_frame_, uri ? uri : "",
                               navigation, false)) {
    browser->NoteApproved(uri);
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void BrowserGtk::NoteApproved(const char* uri) {
  if (uri) PageNavigations::GetInstance()->NoteApproved(webkit_web_view_get_page_id(view_), uri);
}

void BrowserGtk::LoadRedirected() {
  NoteApproved(webkit_web_view_get_uri(view_));
  if (RequestHandler* handler = client_->GetRequestHandler()) {
    const char* uri = webkit_web_view_get_uri(view_);
    handler->OnBeforeBrowse(shared_from_this(), main_frame_, uri ? uri : "", NavigationType::kOther,
                            true);
  }
}

void BrowserGtk::ReportNavState() {
  if (DisplayHandler* display = client_->GetDisplayHandler()) {
    display->OnNavStateChange(shared_from_this(), CanGoBack(), CanGoForward());
  }
}

void BrowserGtk::LoadCommitted() {
  committed_ = true;
  std::string url = main_frame_->GetURL();
  UpdateCrossOriginAllowlist(url);
  std::shared_ptr<BrowserGtk> self = shared_from_this();
  if (DisplayHandler* display = client_->GetDisplayHandler()) {
    display->OnAddressChange(self, main_frame_, url);
  }
  if (LoadHandler* load = client_->GetLoadHandler()) load->OnLoadStart(self, main_frame_);
  ReportNavState();
}

void BrowserGtk::LoadFinished() {
  ReportNavState();
  if (skip_next_finish_) {
    skip_next_finish_ = false;
    return;
  }
  if (LoadHandler* load = client_->GetLoadHandler()) {
    load->OnLoadEnd(shared_from_this(), main_frame_, MainResourceStatus());
  }
}

bool BrowserGtk::LoadFailed(const std::string& uri, const GError* error) {
  if (IsIgnorableLoadError(error)) return false;
  LoadHandler* load = client_->GetLoadHandler();
  std::string page;
  if (!load ||
      !load->OnLoadError(shared_from_this(), main_frame_, NetErrorFromGError(error), uri, &page)) {
    return false;
  }
  skip_next_finish_ = true;
  webkit_web_view_load_alternate_html(view_, page.c_str(), uri.c_str(), nullptr);
  return true;
}

int BrowserGtk::MainResourceStatus() const {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view_);
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  return response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
}

void BrowserGtk::UpdateCrossOriginAllowlist(const std::string& url) {
  std::vector<std::string> patterns = cross_origin_->PatternsForPage(url);
  std::vector<const char*> list;
  for (const std::string& pattern : patterns) list.push_back(pattern.c_str());
  list.push_back(nullptr);
  webkit_web_view_set_cors_allowlist(view_, patterns.empty() ? nullptr : list.data());
}

}  // namespace nimbral
