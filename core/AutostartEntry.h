#pragma once

#include <string>
#include <vector>

namespace nimbral {

// The id of the host's desktop entry ("<id>.desktop"), shared by the
// autostart entry, the launcher badge and the tray item.
extern const char kDesktopId[];

// Start at login: the XDG autostart entry "<config home>/autostart/<id>.desktop".
class AutostartEntry {
 public:
  // `system_dirs` are the system configuration folders ($XDG_CONFIG_DIRS),
  // whose autostart entries a user entry with Hidden=true switches off.
  // `arguments` follow the executable in the entry's command, each quoted.
  AutostartEntry(std::string config_home, std::vector<std::string> system_dirs,
                 std::string desktop_id, std::string name, std::string executable,
                 std::vector<std::string> arguments = {});
  // For this process: the XDG folders of the environment, the running
  // executable (or the one set for tests), and the switches of this launch
  // that select the application (--appsrc, --config), so that a start at
  // login opens the same one.
  static AutostartEntry ForCurrentProcess(const std::string& name);
  // The switches of the process command line that ForCurrentProcess keeps.
  static std::vector<std::string> SelectingSwitches();
  static void SetExecutableForTesting(const std::string& path);  // empty: the real one

  // True for an entry that parses, is not hidden, and whose command's first
  // argument is our executable.
  bool IsEnabled() const;
  // Writes the entry (atomically) or removes it; false when that failed or the
  // executable's path or an argument cannot be written into an entry.
  bool SetEnabled(bool enabled) const;

  std::string path() const;

  // The path as one Exec argument: double-quoted with `"`, `` ` ``, `$` and `\`
  // escaped, `%` doubled, then escaped again as a string value. Empty for a
  // path with a line break, which no Exec line can hold.
  static std::string QuoteExecArgument(const std::string& path);
  // The first argument of an Exec value (string escapes, quoting and "%%"
  // undone); false when the value does not parse.
  static bool FirstExecArgument(const std::string& exec_value, std::string* argument);

 private:
  bool SystemEntryExists() const;
  bool WriteAtomically(const std::string& text) const;

  std::string config_home_;
  std::vector<std::string> system_dirs_;
  std::string desktop_id_;
  std::string name_;
  std::string executable_;
  std::vector<std::string> arguments_;
};

}  // namespace nimbral
