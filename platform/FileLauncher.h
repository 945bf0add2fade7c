#pragma once

#include <memory>
#include <string>

namespace nimbral {

// Hands a local file to the desktop. UI thread; neither call blocks, and the
// path goes over as a file URI, never through a shell.
class FileLauncher {
 public:
  virtual ~FileLauncher() = default;
  // Opens the file with the user's application for its type.
  virtual void Open(const std::string& path) = 0;
  // Shows the folder that holds the file, with the file selected where the
  // file manager can.
  virtual void ShowInFolder(const std::string& path) = 0;
};

// This desktop's launcher. Defined by the platform implementation, so only the
// executable links it.
std::unique_ptr<FileLauncher> CreateFileLauncher();

}  // namespace nimbral
