#include "core/NimbralSwitches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/CommandLine.h"

namespace nimbral {

const char kTraceKeysVariable[] = "ORV_NIMBRAL_TRACE_KEYS";

namespace {

const char* const kTokens[] = {"-app-",     "-appdomain-", "-message-", "-resourceload-",
                               "-toaster-", "-wm-",        "-xml-"};

bool g_initialised = false;
uint32_t g_flags = 0;

std::string TraceKeyText() {
  const char* variable = std::getenv(kTraceKeysVariable);
  std::string text = variable ? variable : "";
  std::string logging = CommandLine::ForCurrentProcess().GetSwitchValue("logging");
  if (!logging.empty()) text = text.empty() ? logging : text + "," + logging;
  return text;
}

void InitTraceFlags() {
  g_flags = TraceFlagsFromText(TraceKeyText().c_str());
  g_initialised = true;
  if (g_flags & (1u << kTraceApp)) {
    char hex[9];
    snprintf(hex, sizeof(hex), "%08X", g_flags);
    LogMessage(__FILE__, __LINE__, kLogInfo).stream() << "Log trace-flags intitialized: " << hex;
  }
}

}  // namespace

uint32_t TraceFlagsFromText(const char* text) {
  uint32_t flags = 0;
  if (!text || !*text) return flags;
  for (size_t bit = 0; bit < sizeof(kTokens) / sizeof(kTokens[0]); ++bit) {
    if (std::strstr(text, kTokens[bit])) flags |= 1u << bit;
  }
  return flags;
}

bool IsTraceKeyEnabled(int key) {
  if (GetMinLogLevel() > kLogInfo) return false;
  if (!g_initialised) InitTraceFlags();
  return key >= 0 && key < 32 && (g_flags & (1u << key)) != 0;
}

void ResetTraceKeysForTesting() {
  g_initialised = false;
  g_flags = 0;
}

}  // namespace nimbral
