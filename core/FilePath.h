#pragma once

#include <string>

namespace nimbral {

// `dir` + "/" + `name`, without a second "/" when `dir` already ends with one;
// a `dir` of "." (or empty) yields `name` alone.
std::string JoinPath(const std::string& dir, const std::string& name);

// The directory part of `path` ("." when it has none).
std::string DirName(const std::string& path);

// `path` with symbolic links, "." and ".." resolved; empty when it does not exist.
std::string CanonicalPath(const std::string& path);

// Like CanonicalPath for the existing leading part of `path`; the rest is
// normalised lexically. Never empty for a non-empty `path`.
std::string WeaklyCanonicalPath(const std::string& path);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);

// Creates `path` and every missing parent, private to the user (0700).
// True when `path` is a directory afterwards.
bool CreateDirectories(const std::string& path);

// Directory that holds the running executable ("." when unknown).
std::string ExecutableDir();

}  // namespace nimbral
