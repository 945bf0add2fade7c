/*
 * Evaluates notifications.js in the context, calls the function it yields with the hook name, and
 * keeps the function that call returns. The destructor calls that returned function and then drops
 * its references. Script exceptions are cleared at both ends, so a script that throws leaves
 * finish_ null and nothing pending. The constructor's own reference keeps the context alive until
 * destruction.
 */
#include "bridge/page/NotificationCentre.h"

#include "bridge/page/NotificationScript.h"

namespace nimbral {
namespace {

// Must match the host's name for the hook (api/NotificationCenterObject).
const char kHookName[] = "__nimbralNotificationCenter";

}  // namespace

NotificationCentreSetup::NotificationCentreSetup(JSCContext* context)
    : context_(JSC_CONTEXT(g_object_ref(context))) {
  JSCValue* factory = jsc_context_evaluate_with_source_uri(context_, kNotificationScript, -1,
                                                           "nimbral://notifications.js", 1);
  JSCValue* hook = jsc_value_new_string(context_, kHookName);
  if (factory && jsc_value_is_function(factory)) {
    finish_ = jsc_value_function_call(factory, JSC_TYPE_VALUE, hook, G_TYPE_NONE);
  }
  jsc_context_clear_exception(context_);
  g_object_unref(hook);
  if (factory) g_object_unref(factory);
}

NotificationCentreSetup::~NotificationCentreSetup() {
  if (finish_) {
    // Calling finish_ only when it is a function keeps a non-function result from turning into a
    // thrown call.
    if (jsc_value_is_function(finish_)) {
      g_object_unref(jsc_value_function_call(finish_, G_TYPE_NONE));
    }
    g_object_unref(finish_);
  }
  jsc_context_clear_exception(context_);
  g_object_unref(context_);
}

}  // namespace nimbral
