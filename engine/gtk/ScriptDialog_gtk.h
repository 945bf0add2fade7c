#pragma once

#include "engine/ScriptDialog.h"

namespace nimbral {

// Shows a page's alert, confirm or prompt as a modal message dialog over the
// page's window and returns the person's answer. Runs a nested main loop
// until then, as every modal dialog does.
ScriptDialogAnswer RunScriptDialogGtk(const ScriptDialogRequest& request);

}  // namespace nimbral
