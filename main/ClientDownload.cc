#include "main/ClientDownload.h"

#include "core/NimbralSwitches.h"
#include "platform/DownloadNotices.h"

namespace nimbral {

std::string ClientDownload::SafeFileName(const std::string& suggested_name) {
  std::string name;
  for (char c : suggested_name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
    name += c;
  }
  size_t start = name.find_first_not_of(" .");
  if (start == std::string::npos) return "download";
  // A leading dot would hide the file; leading blanks are never meant.
  return name.substr(start);
}

std::string ClientDownload::GetDownloadFileName(const std::string& suggested_name) {
  return SafeFileName(suggested_name);
}

bool ClientDownload::GetDownloadEndedMessage(const std::string& file_name, bool succeeded,
                                             std::string* title, std::string* text) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    last_download_name_ = file_name;
  }
  NIMBRAL_TRACE(kTraceApp) << "ClientHandler: download of \"" << file_name << "\" "
                           << (succeeded ? "finished" : "failed");
  *title = "File Download";
  *text = "File \"" + file_name + "\"" +
          (succeeded ? " downloaded successfully." : " failed to download.");
  return true;
}

void ClientDownload::OnDownloadEnded(const std::string& path, bool succeeded,
                                     const std::string& title, const std::string& text,
                                     std::function<void()> show_dialog) {
  DownloadNotices* notices = DownloadNotices::Default();
  if (!notices) return show_dialog();
  notices->Announce(title, text, succeeded ? path : std::string(), std::move(show_dialog));
}

std::string ClientDownload::last_download_name() const {
  std::lock_guard<std::mutex> hold(lock_);
  return last_download_name_;
}

}  // namespace nimbral
