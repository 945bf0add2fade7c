#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "engine/Client.h"

namespace nimbral {

// Saves what pages download: a save dialog in the user's download folder
// offers the client's file name (an existing file is replaced only after
// confirmation); cancelling cancels the download. When it ends, the client's
// message is shown. UI thread.
class DownloadSaverGtk {
 public:
  // Finds the client of the web view a download belongs to.
  using ClientFinder = std::function<std::shared_ptr<Client>(WebKitWebView* view)>;

  DownloadSaverGtk(WebKitWebContext* context, ClientFinder find_client);
  ~DownloadSaverGtk();
  DownloadSaverGtk(const DownloadSaverGtk&) = delete;
  DownloadSaverGtk& operator=(const DownloadSaverGtk&) = delete;

 private:
  static void OnStarted(WebKitWebContext* context, WebKitDownload* download, gpointer self);

  WebKitWebContext* context_;
  ClientFinder find_client_;
};

}  // namespace nimbral
