#include "main/UsageText.h"

#include "core/CommandLine.h"
#include "core/ProductInfo.h"

namespace nimbral {
namespace {

struct HelpRow {
  const char* name;
  const char* text;
};

const HelpRow kSwitches[] = {
    {"--appsrc=URL", "start URL of the web application (replaces config.xml's app src)"},
    {"--config=PATH", "configuration file instead of the user's or the packaged config.xml"},
    {"--clientArgs=TEXT", "text handed to the page as app.clientArgs"},
    {"--logging[=KEYS]",
     "diagnostic lines to the system log (else standard error); KEYS adds trace keys"},
    {"--v=N", "verbose diagnostic level N"},
    {"--vmodule=...", "per-source-file verbose levels"},
    {"--bridge-call-timeout-ms=N", "how long to wait for a page's script to answer (default 5000)"},
    {"--navbar", "show the navigation bar in every window"},
    {"--dt", "developer mode (with Resources/devtools_resources.pak)"},
    {"--devtools", "open the web inspector (developer mode)"},
    {"--qa=PATH", "inject a test script into the first page"},
    {"--appcmd=URL", "command URL handed to the page as app.oncommand"},
    {"--difftool=PATH", "debug console's diff tool"},
    {"-h, --help", "print this text and exit"},
    {"--version", "print the name and version and exit"},
};

const HelpRow kEnvironment[] = {
    {"ORV_NIMBRAL_TRACE_KEYS", "trace keys to enable, e.g. -app--xml- (joined with --logging's)"},
    {"FC_SPIRAL_BASE", "folder holding the optional crash reporter (talkback.so)"},
    {"NIMBRAL_CAPTURE_COMMAND", "screen-capture command for app.capture.screen (no shell)"},
    {"XDG_DATA_HOME", "user data folder: $XDG_DATA_HOME/nimbral (~/.local/share/nimbral)"},
    {"XDG_CONFIG_HOME", "user settings: $XDG_CONFIG_HOME/nimbral (~/.config/nimbral)"},
    {"DBUS_SYSTEM_BUS_ADDRESS", "system bus used for sleep and shutdown notices (logind)"},
};

void WriteRows(std::ostream& out, const HelpRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    std::string name = rows[i].name;
    out << "  " << name;
    const size_t column = 30;
    if (name.size() + 2 < column) {
      out << std::string(column - name.size() - 2, ' ');
    } else {
      out << "\n" << std::string(column, ' ');
    }
    out << rows[i].text << "\n";
  }
}

}  // namespace

void WriteHelpText(std::ostream& out) {
  out << "Usage: nimbral [SWITCH]... [ulo:URL]...\n"
      << "Desktop host for the instant-messaging web application.\n\n"
      << "Switches are written --name=value (or -name=value); -- ends the switches.\n"
      << "Switches the host does not know are ignored: pages may pass their own.\n\n"
      << "Switches:\n";
  WriteRows(out, kSwitches, sizeof(kSwitches) / sizeof(kSwitches[0]));
  out << "\nEnvironment:\n";
  WriteRows(out, kEnvironment, sizeof(kEnvironment) / sizeof(kEnvironment[0]));
  out << "\nFiles:\n"
      << "  $XDG_CONFIG_HOME/nimbral/config.xml (~/.config/nimbral/config.xml) when it exists,\n"
      << "  else config.xml next to the executable; the user data folder above, chat logs in\n"
      << "  \"ULO Logs\" in the documents folder. Diagnostics: journalctl -t nimbral\n";
}

void WriteVersionText(std::ostream& out) { out << kProductName << " " << kProductVersion << "\n"; }

bool WriteInformationalText(const CommandLine& command_line, std::ostream& out) {
  if (command_line.HasSwitch("help") || command_line.HasSwitch("h")) {
    WriteHelpText(out);
    return true;
  }
  if (command_line.HasSwitch("version")) {
    WriteVersionText(out);
    return true;
  }
  return false;
}

}  // namespace nimbral
