#pragma once

#include <mutex>
#include <string>

#include "engine/Client.h"

namespace nimbral {

// Downloads are saved where the person chooses (the engine asks with a save
// dialog); this names the file and words the message shown when it ends.
// The last download's name may be read from any thread.
class ClientDownload : public DownloadHandler {
 public:
  // The server's suggestion without path separators or control characters;
  // "download" when nothing usable is left.
  static std::string SafeFileName(const std::string& suggested_name);

  std::string GetDownloadFileName(const std::string& suggested_name) override;
  bool GetDownloadEndedMessage(const std::string& file_name, bool succeeded, std::string* title,
                               std::string* text) override;
  // A desktop notification where the desktop has a notification server.
  void OnDownloadEnded(const std::string& path, bool succeeded, const std::string& title,
                       const std::string& text, std::function<void()> show_dialog) override;

  std::string last_download_name() const;

 private:
  mutable std::mutex lock_;
  std::string last_download_name_;
};

}  // namespace nimbral
