#include "core/UrlSigner.h"

#include <pk11pub.h>

#include <algorithm>
#include <bitset>
#include <limits>

#include "core/Base64.h"
#include "core/NimbralSwitches.h"
#include "core/NssInit.h"
#include "core/NssScopers.h"

namespace nimbral {
namespace {

constexpr size_t kHmacBlockSize = 64;
constexpr unsigned int kSha256Length = 32;

// Byte values that an encoder replaces by a percent escape.
class EscapeSet {
 public:
  explicit EscapeSet(const char* kept) {
    escaped_.set();
    for (int c = 'A'; c <= 'Z'; ++c) escaped_.reset(c);
    for (int c = 'a'; c <= 'z'; ++c) escaped_.reset(c);
    for (int c = '0'; c <= '9'; ++c) escaped_.reset(c);
    for (const char* p = kept; *p; ++p) escaped_.reset(static_cast<unsigned char>(*p));
  }
  bool Escapes(unsigned char byte) const { return escaped_.test(byte); }

 private:
  std::bitset<256> escaped_;
};

const EscapeSet& UnreservedSet() {
  static const EscapeSet set("-._~");
  return set;
}

const EscapeSet& QuerySet() {
  static const EscapeSet set("!()*,-./:_~");
  return set;
}

std::string Escape(const std::string& text, const EscapeSet& set, bool plus_for_space) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char byte : text) {
    if (plus_for_space && byte == ' ') {
      out += '+';
    } else if (set.Escapes(byte)) {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0F];
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

bool Sha256(const std::string& data, std::string* digest) {
  digest->assign(kSha256Length, '\0');
  return PK11_HashBuf(SEC_OID_SHA256, reinterpret_cast<unsigned char*>(&(*digest)[0]),
                      reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<PRInt32>(data.size())) == SECSuccess;
}

// The key as HMAC uses it: hashed when longer than a block, then padded with
// zeros to one block. Importing a full block also lets NSS take an empty key.
bool PrepareHmacKey(const std::string& key, std::string* block) {
  if (key.size() > kHmacBlockSize) {
    if (!Sha256(key, block)) return false;
  } else {
    *block = key;
  }
  block->resize(kHmacBlockSize, '\0');
  return true;
}

bool HmacSha256(const std::string& message, const std::string& key, std::string* mac) {
  if (!EnsureNssInitialized()) return false;
  if (message.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  std::string block;
  if (!PrepareHmacKey(key, &block)) return false;
  ScopedPK11Slot slot(PK11_GetBestSlot(CKM_SHA256_HMAC, nullptr));
  if (!slot) return false;
  SECItem key_item{siBuffer, reinterpret_cast<unsigned char*>(&block[0]),
                   static_cast<unsigned int>(block.size())};
  ScopedPK11SymKey sym_key(PK11_ImportSymKey(slot.get(), CKM_SHA256_HMAC, PK11_OriginUnwrap,
                                             CKA_SIGN, &key_item, nullptr));
  explicit_bzero(&block[0], block.size());
  if (!sym_key) return false;
  SECItem no_params{siBuffer, nullptr, 0};
  ScopedPK11Context context(
      PK11_CreateContextBySymKey(CKM_SHA256_HMAC, CKA_SIGN, sym_key.get(), &no_params));
  if (!context || PK11_DigestBegin(context.get()) != SECSuccess) return false;
  if (!message.empty() &&
      PK11_DigestOp(context.get(), reinterpret_cast<const unsigned char*>(message.data()),
                    static_cast<unsigned int>(message.size())) != SECSuccess) {
    return false;
  }
  mac->assign(kSha256Length, '\0');
  unsigned int length = 0;
  return PK11_DigestFinal(context.get(), reinterpret_cast<unsigned char*>(&(*mac)[0]), &length,
                          kSha256Length) == SECSuccess &&
         length == kSha256Length;
}

}  // namespace

void UrlSigner::Add(const std::string& name, const std::string& value) {
  signature_.clear();
  parameters_.push_back(name + "=" + EscapeUnreserved(value));
  // Values may be credentials (a token, a password): only their size is shown.
  NIMBRAL_TRACE(kTraceApp) << "UrlSigner::Add " << name << "=(" << value.size() << " bytes)";
}

void UrlSigner::Sign(const std::string& url, const std::string& secret, const std::string& method) {
  signature_.clear();
  // std::string compares as unsigned bytes, a prefix first.
  std::sort(parameters_.begin(), parameters_.end());
  const std::string canonical =
      method + "&" + EscapeUnreserved(url) + "&" + EscapeUnreserved(GetQuery());
  std::string mac = HmacSha256Base64(canonical, secret);
  if (mac.empty()) {
    NIMBRAL_LOG(kLogError) << "UrlSigner::Sign the digest could not be computed";
    return;
  }
  signature_ = EscapeUnreserved(mac);
}

std::string UrlSigner::GetQuery() const {
  std::string query;
  for (size_t i = 0; i < parameters_.size(); ++i) {
    if (i > 0) query += '&';
    query += parameters_[i];
  }
  if (!signature_.empty()) {
    if (!query.empty()) query += '&';
    query += "sig_sha256=" + signature_;
  }
  return query;
}

std::string UrlSigner::GetUrl(const std::string& url) const { return url + "?" + GetQuery(); }

std::string EscapeUnreserved(const std::string& text) {
  return Escape(text, UnreservedSet(), false);
}

std::string EscapeQueryParam(const std::string& text, bool plus_for_space) {
  return Escape(text, QuerySet(), plus_for_space);
}

std::string HmacSha256Base64(const std::string& message, const std::string& key) {
  std::string mac;
  if (!HmacSha256(message, key, &mac)) return {};
  return Base64Encode(mac);
}

}  // namespace nimbral
