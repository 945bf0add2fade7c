#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "tests/fakes/scoped_process_state.h"

namespace nimbral {
namespace {

using testing_support::ScopedCommandLine;
using testing_support::ScopedLogCapture;

const char kFlagsLine[] = "Log trace-flags intitialized: ";

TEST(TraceKeysTest, FlagsFromVariableAndLoggingSwitch) {
  struct Case {
    const char* label;
    const char* variable;  // nullptr: unset
    std::vector<std::string> switches;
    uint32_t flags;
  } cases[] = {
      {"two tokens without separator", "-app--xml-", {}, 0x41},
      {"appdomain does not contain app", "-appdomain-", {}, 0x02},
      {"upper case enables nothing", "-APP--XML-", {}, 0x00},
      {"variable, comma, switch value", "-app-", {"--logging=-wm-"}, 0x21},
      {"comma keeps halves apart", "-app", {"--logging=-wm-"}, 0x20},
      {"switch value alone", nullptr, {"--logging=-toaster-"}, 0x10},
      {"switch without value", nullptr, {"--logging"}, 0x00},
      {"every token", "-app-,-appdomain-,-message-,-resourceload-,-toaster-,-wm-,-xml-", {}, 0x7F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedEnv variable(kTraceKeysVariable, c.variable);
    ScopedCommandLine command_line(c.switches);
    ScopedLogCapture log;
    for (int bit = 0; bit < 32; ++bit) {
      EXPECT_EQ(IsTraceKeyEnabled(bit), ((c.flags >> bit) & 1) != 0) << "bit " << bit;
    }
    // The flags line is written exactly when -app- is on.
    std::vector<std::string> flag_lines;
    for (const std::string& line : log.lines()) {
      if (line.find(kFlagsLine) != std::string::npos) flag_lines.push_back(line);
    }
    if (c.flags & 1) {
      char hex[9];
      snprintf(hex, sizeof(hex), "%08X", c.flags);
      ASSERT_EQ(flag_lines.size(), 1u);
      EXPECT_EQ(flag_lines[0].rfind("[INFO:NimbralSwitches.cc(", 0), 0u) << flag_lines[0];
      std::string tail = std::string("] ") + kFlagsLine + hex + "\n";
      ASSERT_GE(flag_lines[0].size(), tail.size());
      EXPECT_EQ(flag_lines[0].substr(flag_lines[0].size() - tail.size()), tail);
    } else {
      EXPECT_TRUE(flag_lines.empty());
    }
  }
}

TEST(TraceKeysTest, FlagsLineFor0x41IsExact) {
  ScopedEnv variable(kTraceKeysVariable, "-app--xml-");
  ScopedCommandLine command_line({});
  ScopedLogCapture log;
  ASSERT_TRUE(IsTraceKeyEnabled(kTraceXml));
  ASSERT_EQ(log.lines().size(), 1u);
  const std::string& line = log.lines()[0];
  EXPECT_NE(line.find("Log trace-flags intitialized: 00000041\n"), std::string::npos) << line;
}

TEST(TraceKeysTest, OnlyAppDomainLinesAppearWithAppDomainKey) {
  ScopedEnv variable(kTraceKeysVariable, "-appdomain-");
  ScopedCommandLine command_line({});
  ScopedLogCapture log;
  NIMBRAL_TRACE(kTraceApp) << "app line";
  NIMBRAL_TRACE(kTraceAppDomain) << "domain line";
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("] domain line\n"), std::string::npos);
}

TEST(TraceKeysTest, NothingIsEnabledAboveInfoLevel) {
  ScopedEnv variable(kTraceKeysVariable, "-app-");
  ScopedCommandLine command_line({});
  ScopedLogCapture log;
  SetMinLogLevel(kLogWarning);
  EXPECT_FALSE(IsTraceKeyEnabled(kTraceApp));
  SetMinLogLevel(kLogInfo);
  EXPECT_TRUE(log.lines().empty()) << "flags must not be computed while INFO is off";
  EXPECT_TRUE(IsTraceKeyEnabled(kTraceApp));
}

TEST(LogRoutingTest, SystemLogReceivesFormattedInfoLines) {
  ScopedEnv variable(kTraceKeysVariable, "-toaster-");
  ScopedCommandLine command_line({"--logging"});
  ScopedLogCapture log(LogDestination::kSystemLog);
  // clang-format off
  int line = __LINE__; NIMBRAL_TRACE(kTraceToaster) << "hello " << 7;
  // clang-format on
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "[INFO:trace_keys_test.cc(" + std::to_string(line) + ")] hello 7\n");
}

TEST(LogRoutingTest, WithoutLoggingSwitchOnlyErrorsGoToStandardError) {
  ScopedEnv variable(kTraceKeysVariable, "-app-");
  ScopedCommandLine command_line({});
  {
    ScopedLogCapture log(LogDestination::kNone);
    NIMBRAL_TRACE(kTraceApp) << "info goes nowhere";
    NIMBRAL_LOG(kLogWarning) << "warning goes nowhere";
    NIMBRAL_LOG(kLogError) << "error is kept";
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("[ERROR:trace_keys_test.cc("), std::string::npos);
    EXPECT_NE(log.lines()[0].find(")] error is kept\n"), std::string::npos);
  }
  ResetTraceKeysForTesting();
  InitLogging(LogDestination::kNone);
  ::testing::internal::CaptureStderr();
  NIMBRAL_TRACE(kTraceApp) << "info on stderr";
  NIMBRAL_LOG(kLogError) << "error on stderr";
  std::string err = ::testing::internal::GetCapturedStderr();
  ResetTraceKeysForTesting();
  EXPECT_EQ(err.find("info on stderr"), std::string::npos);
  EXPECT_NE(err.find("] error on stderr\n"), std::string::npos) << err;
}

TEST(LogRoutingTest, LineFormat) {
  struct Case {
    int severity;
    const char* file;
    const char* expected;
  } cases[] = {
      {kLogInfo, "/src/core/File.cc", "[INFO:File.cc(12)] msg"},
      {kLogWarning, "C:\\src\\Win.cc", "[WARNING:Win.cc(12)] msg"},
      {kLogError, "plain.cc", "[ERROR:plain.cc(12)] msg"},
      {-2, "a/b/v.cc", "[VERBOSE2:v.cc(12)] msg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLogLine(c.severity, c.file, 12, "msg"), c.expected);
  }
}

}  // namespace
}  // namespace nimbral
