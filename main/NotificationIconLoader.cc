#include "main/NotificationIconLoader.h"

#include <cctype>
#include <memory>

#include "core/Base64.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "engine/Url.h"
#include "engine/WebUrlRequest.h"

namespace nimbral {
namespace {

using Done = std::function<void(const std::string&)>;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool PercentDecode(const std::string& text, std::string* bytes) {
  bytes->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *bytes += text[i];
      continue;
    }
    int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low < 0) return false;
    *bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

bool HasPrefixIgnoringCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

// Collects one icon download, and gives up as soon as it is too large.
class IconDownload : public WebUrlRequestClient {
 public:
  IconDownload(std::string url, size_t max_bytes, Done done)
      : url_(std::move(url)), max_bytes_(max_bytes), done_(std::move(done)) {}

  void Start(const std::shared_ptr<IconDownload>& self) {
    WebRequest request;
    request.url = url_;
    request_ = CreateWebUrlRequest(request, self);
  }

  void OnHeadersReceived(const WebResponse& response) override { status_ = response.status; }
  void OnData(const std::string& bytes) override {
    if (!done_) return;
    if (body_.size() + bytes.size() > max_bytes_) {
      std::shared_ptr<WebUrlRequest> request = request_;
      End("larger than " + std::to_string(max_bytes_) + " bytes");
      if (request) request->Cancel();
      return;
    }
    body_ += bytes;
  }
  void OnStateChange(WebUrlRequestState state) override {
    if (state == WebUrlRequestState::kDone) {
      if (status_ >= 200 && status_ < 300) {
        End(std::string());
      } else {
        End("status " + std::to_string(status_));
      }
    } else if (state == WebUrlRequestState::kAbort) {
      End("aborted");
    }
  }
  void OnError(int error_code) override { End("error " + std::to_string(error_code)); }

 private:
  // Reports once; `problem` empty: the body is the icon.
  void End(const std::string& problem) {
    if (!done_) return;
    Done done = std::move(done_);
    done_ = nullptr;
    request_.reset();
    if (!problem.empty()) {
      NIMBRAL_TRACE(kTraceToaster)
          << "Notification icon " << UrlForLog(url_) << " not used: " << problem;
      body_.clear();
    }
    done(body_);
  }

  std::string url_;
  size_t max_bytes_;
  Done done_;
  int status_ = 0;
  std::string body_;
  std::shared_ptr<WebUrlRequest> request_;
};

}  // namespace

bool DecodeDataUrl(const std::string& url, size_t max_bytes, std::string* bytes) {
  bytes->clear();
  if (!HasPrefixIgnoringCase(url, "data:")) return false;
  size_t comma = url.find(',');
  if (comma == std::string::npos) return false;
  std::string header = url.substr(5, comma - 5);
  std::string payload = url.substr(comma + 1);
  const char kBase64[] = ";base64";
  const size_t base64_length = sizeof(kBase64) - 1;
  bool base64 = header.size() >= base64_length &&
                HasPrefixIgnoringCase(header.substr(header.size() - base64_length), kBase64);
  // Each four characters of Base64 give at most three bytes.
  if ((base64 ? payload.size() / 4 * 3 : payload.size() / 3) > max_bytes) return false;
  std::string decoded;
  bool ok = base64 ? PercentDecode(payload, &decoded) && Base64Decode(decoded, bytes)
                   : PercentDecode(payload, bytes);
  if (!ok || bytes->size() > max_bytes) {
    bytes->clear();
    return false;
  }
  return true;
}

void LoadNotificationIcon(const std::string& url, size_t max_bytes, Done done) {
  if (HasPrefixIgnoringCase(url, "data:")) {
    std::string bytes;
    DecodeDataUrl(url, max_bytes, &bytes);
    return done(bytes);
  }
  if (url.empty() || !IsWebUrl(url)) return done(std::string());
  auto download = std::make_shared<IconDownload>(url, max_bytes, std::move(done));
  download->Start(download);
}

}  // namespace nimbral
