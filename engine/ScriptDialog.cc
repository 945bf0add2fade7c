#include "engine/ScriptDialog.h"

#include <utility>

namespace nimbral {
namespace {

ScriptDialogRunner& Runner() {
  static auto* runner = new ScriptDialogRunner();
  return *runner;
}

}  // namespace

void SetScriptDialogRunner(ScriptDialogRunner runner) { Runner() = std::move(runner); }

const ScriptDialogRunner& GetScriptDialogRunner() { return Runner(); }

}  // namespace nimbral
