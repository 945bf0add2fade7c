#pragma once

#include <ostream>

namespace nimbral {

class CommandLine;

// `--help` and `--version`: answered before anything touches the display or
// D-Bus, so they work on a console, in a package build and over ssh.
// Returns true when one of them was given and its text was written to out;
// the caller then exits with status 0.
bool WriteInformationalText(const CommandLine& command_line, std::ostream& out);

void WriteHelpText(std::ostream& out);
void WriteVersionText(std::ostream& out);

}  // namespace nimbral
