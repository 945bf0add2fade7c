#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace nimbral {

// The environment variable that names the screenshot command (program and
// arguments separated by white space; no shell is involved).
extern const char kCaptureCommandVariable[];  // "NIMBRAL_CAPTURE_COMMAND"

// The interactive area screenshot command: `configured` when it is not empty,
// else the first of "maim -s", "scrot -s", "gnome-screenshot -a -f" whose
// program is an executable file in one of the folders of `search_path` (a
// PATH-style list). Empty when there is none.
std::vector<std::string> FindCaptureCommand(const std::string& configured,
                                            const std::string& search_path);

// The largest image read back from a tool.
constexpr size_t kMaxCaptureBytes = 64u << 20;

// Runs `command` with the path of a new file in a fresh private (0700)
// folder appended, as a child process, and waits for it. True and the file's
// bytes in `png` when the tool exits with 0 and the file is a PNG image of at
// most `max_bytes`; false otherwise (cancelled, failed, missing, not a PNG,
// empty, too large). The file and the folder are removed in every case.
bool RunCaptureTool(const std::vector<std::string>& command, std::string* png,
                    size_t max_bytes = kMaxCaptureBytes);

}  // namespace nimbral
