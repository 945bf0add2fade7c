#pragma once

namespace nimbral {

// The program's name and version, as `--version`, the package and the page's
// `app.info` report them.
inline constexpr char kProductName[] = "Nimbral";
// The build sets the version (the project version in CMakeLists.txt).
inline constexpr char kProductVersion[] = NIMBRAL_VERSION_TEXT;

}  // namespace nimbral
