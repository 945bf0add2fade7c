#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace nimbral {

// A page's alert, confirm or prompt that the host shows itself: while the
// host waits for a page (a listener it called), the page's view cannot show
// the dialog, so the web process hands it over through the bridge.
enum class ScriptDialogKind { kAlert = 0, kConfirm = 1, kPrompt = 2 };

struct ScriptDialogRequest {
  ScriptDialogKind kind = ScriptDialogKind::kAlert;
  std::string message;
  std::string default_text;  // prompt only
  uint64_t page_id = 0;      // the engine's identifier of the asking page
  std::string frame_url;     // the document that asks
};

struct ScriptDialogAnswer {
  bool accepted = false;  // OK pressed (alert: always false)
  std::string text;       // prompt: the text entered, when accepted
};

// Shows the dialog and returns when the person has answered.
using ScriptDialogRunner = std::function<ScriptDialogAnswer(const ScriptDialogRequest&)>;

// The runner of the process, installed by the engine while it runs (tests set
// their own). Empty: pages show their dialogs themselves.
void SetScriptDialogRunner(ScriptDialogRunner runner);
const ScriptDialogRunner& GetScriptDialogRunner();

}  // namespace nimbral
