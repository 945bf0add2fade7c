#pragma once

#include <string>

namespace nimbral {

// Per-user folders of the XDG base-directory and user-directory conventions.
// Each answer is an absolute path without a trailing slash, computed from the
// environment at the time of the call.

// $HOME, or the password database's home folder when HOME is unset or empty.
std::string HomeDirectory();

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
// Stands in for the per-user Library folder.
std::string ConfigHomeDirectory();

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
// Stands in for the per-user Application Support folder.
std::string DataHomeDirectory();

// The documents folder named by XDG_DOCUMENTS_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Documents.
std::string DocumentsDirectory();

// Reads the value of `key` from the text of a user-dirs.dirs file: a line
// KEY="$HOME/sub/dir" or KEY="/absolute/dir" (backslash escapes the next
// byte). Returns an empty text when the key is absent or its value is not in
// one of those two forms. `home` replaces a leading "$HOME".
std::string ParseUserDirsValue(const std::string& file_text, const std::string& key,
                               const std::string& home);

}  // namespace nimbral
