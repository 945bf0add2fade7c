#pragma once

#include <string>
#include <vector>

namespace nimbral {

// Collects the parameters of one request and signs it with HMAC-SHA256 under
// the session secret. The canonical text is method "&" escaped URL "&"
// escaped sorted query; the signature travels as the parameter sig_sha256.
// All texts are UTF-8 bytes.
class UrlSigner {
 public:
  // Appends name=value with the value percent-encoded (the name as given) and
  // drops any signature.
  void Add(const std::string& name, const std::string& value);
  // Sorts the parameters (byte-wise, whole pairs) and computes the signature.
  void Sign(const std::string& url, const std::string& secret, const std::string& method);
  // The pairs in their current order joined by "&", then sig_sha256 when signed.
  std::string GetQuery() const;
  // url "?" query; the url is not inspected.
  std::string GetUrl(const std::string& url) const;

 private:
  std::string signature_;
  std::vector<std::string> parameters_;
};

// Percent-encodes every byte except A-Z a-z 0-9 - . _ ~ (upper-case digits).
std::string EscapeUnreserved(const std::string& text);
// Percent-encodes every byte except A-Z a-z 0-9 ! ( ) * , - . / : _ ~ ; a
// space becomes "+" when `plus_for_space` is set.
std::string EscapeQueryParam(const std::string& text, bool plus_for_space);
// Base64 (44 characters) of HMAC-SHA256 of `message` under `key`; empty when
// the crypto library fails.
std::string HmacSha256Base64(const std::string& message, const std::string& key);

}  // namespace nimbral
