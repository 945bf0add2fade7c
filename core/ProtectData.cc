#include "core/ProtectData.h"

#include <pk11pub.h>

#include <cstring>
#include <limits>

#include "core/NimbralSwitches.h"
#include "core/NssInit.h"
#include "core/NssScopers.h"
#include "core/UniqueId.h"

namespace nimbral {
namespace {

constexpr char kSalt[] = "kelpVine";
constexpr int kIterations = 1000;
constexpr size_t kKeyLength = 32;
constexpr size_t kBlockSize = 16;

// Overwrites a string's bytes when the scope ends.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string* text) : text_(text) {}
  ~WipeOnExit() {
    if (!text_->empty()) explicit_bzero(&(*text_)[0], text_->size());
    text_->clear();
  }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string* text_;
};

SECItem ItemFor(const std::string& bytes) {
  SECItem item;
  item.type = siBuffer;
  item.data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
  item.len = static_cast<unsigned int>(bytes.size());
  return item;
}

bool FitsNss(size_t size) { return size <= std::numeric_limits<int>::max() - kBlockSize; }

// AES-256-CBC with PKCS #7 padding and the all-zero IV; empty on any failure,
// including a wrong length or bad padding when decrypting.
std::string AesCbc(const std::string& key, const std::string& input, bool encrypt) {
  if (key.size() != kKeyLength || input.empty() || !FitsNss(input.size())) return {};
  ScopedPK11Slot slot(PK11_GetBestSlot(CKM_AES_CBC_PAD, nullptr));
  if (!slot) return {};
  SECItem key_item = ItemFor(key);
  ScopedPK11SymKey sym_key(PK11_ImportSymKey(slot.get(), CKM_AES_CBC_PAD, PK11_OriginUnwrap,
                                             encrypt ? CKA_ENCRYPT : CKA_DECRYPT, &key_item,
                                             nullptr));
  if (!sym_key) return {};
  unsigned char iv[kBlockSize] = {};
  SECItem iv_item{siBuffer, iv, sizeof(iv)};
  std::string output(input.size() + kBlockSize, '\0');
  unsigned int output_length = 0;
  auto* out = reinterpret_cast<unsigned char*>(&output[0]);
  auto* in = reinterpret_cast<const unsigned char*>(input.data());
  auto out_max = static_cast<unsigned int>(output.size());
  auto in_length = static_cast<unsigned int>(input.size());
  SECStatus status = encrypt ? PK11_Encrypt(sym_key.get(), CKM_AES_CBC_PAD, &iv_item, out,
                                            &output_length, out_max, in, in_length)
                             : PK11_Decrypt(sym_key.get(), CKM_AES_CBC_PAD, &iv_item, out,
                                            &output_length, out_max, in, in_length);
  if (status != SECSuccess) {
    WipeOnExit wipe(&output);
    return {};
  }
  output.resize(output_length);
  return output;
}

}  // namespace

const char ProtectData::kAccount[] = "*";

ProtectData::ProtectData(SecretStore& store) : store_(store) {}

ProtectData::ProtectData() : ProtectData(SecretStore::Default()) {}

std::string ProtectData::Protect(const std::string& service, const std::string& plaintext) {
  if (plaintext.empty() || !EnsureNssInitialized()) return {};
  std::string key;
  WipeOnExit wipe(&key);
  LoadKeyResult loaded = LoadKey(service, &key);
  if (loaded == LoadKeyResult::kNoItem || loaded == LoadKeyResult::kNoKey) {
    if (!CreatePassword(service)) return {};
    loaded = LoadKey(service, &key);
  } else if (loaded == LoadKeyResult::kStoreFailed) {
    // The item may exist and protect earlier data: never replace it here.
    NIMBRAL_TRACE(kTraceApp) << "Protect serviceName=" << service
                             << "  keyring not usable, existing item left as it is";
  }
  if (loaded != LoadKeyResult::kLoaded) return {};
  std::string ciphertext = AesCbc(key, plaintext, true);
  NIMBRAL_TRACE(kTraceApp) << "  key freed";
  return ciphertext;
}

std::string ProtectData::Unprotect(const std::string& service, const std::string& ciphertext) {
  if (ciphertext.empty() || !EnsureNssInitialized()) return {};
  std::string key;
  WipeOnExit wipe(&key);
  if (LoadKey(service, &key) != LoadKeyResult::kLoaded) return {};
  std::string plaintext = AesCbc(key, ciphertext, false);
  NIMBRAL_TRACE(kTraceApp) << "  key freed";
  return plaintext;
}

ProtectData::LoadKeyResult ProtectData::LoadKey(const std::string& service, std::string* key) {
  NIMBRAL_TRACE(kTraceApp) << "LoadKey serviceName=" << service;
  key->clear();
  SecretStore::LookupResult found = store_.Lookup(service, kAccount);
  WipeOnExit wipe(&found.secret);
  if (found.status != SecretStore::Status::kOk) {
    NIMBRAL_TRACE(kTraceApp) << "  failed " << SecretStoreStatusText(found.status);
    return found.status == SecretStore::Status::kNotFound ? LoadKeyResult::kNoItem
                                                          : LoadKeyResult::kStoreFailed;
  }
  if (found.secret.empty()) {
    NIMBRAL_TRACE(kTraceApp) << "  failed password derives no key";
    return LoadKeyResult::kNoKey;
  }
  *key = DeriveProtectKey(found.secret);
  if (key->empty()) {
    NIMBRAL_TRACE(kTraceApp) << "  failed key derivation";
    return LoadKeyResult::kDeriveFailed;
  }
  NIMBRAL_TRACE(kTraceApp) << "  key loaded";
  return LoadKeyResult::kLoaded;
}

SecretStore::Status ProtectData::SavePassword(const std::string& service,
                                              const std::string& password) {
  NIMBRAL_TRACE(kTraceApp) << "SavePassword serviceName=" << service;
  SecretStore::Status status = RemovePassword(service);
  if (status == SecretStore::Status::kOk || status == SecretStore::Status::kNotFound) {
    status = store_.Store(service, kAccount, password);
  }
  NIMBRAL_TRACE(kTraceApp) << "  result = " << SecretStoreStatusText(status);
  return status;
}

SecretStore::Status ProtectData::RemovePassword(const std::string& service) {
  NIMBRAL_TRACE(kTraceApp) << "RemovePassword serviceName=" << service;
  SecretStore::Status status = store_.Remove(service, kAccount);
  if (status == SecretStore::Status::kOk) {
    NIMBRAL_TRACE(kTraceApp) << "  key was found";
    NIMBRAL_TRACE(kTraceApp) << "  item was deleted";
  } else {
    NIMBRAL_TRACE(kTraceApp) << "  failed " << SecretStoreStatusText(status);
  }
  return status;
}

bool ProtectData::CreatePassword(const std::string& service) {
  std::string password = GenerateUniqueId();
  WipeOnExit wipe(&password);
  if (password.empty()) return false;
  return SavePassword(service, password) == SecretStore::Status::kOk;
}

std::string Protect(const std::string& service, const std::string& plaintext) {
  return ProtectData().Protect(service, plaintext);
}

std::string Unprotect(const std::string& service, const std::string& ciphertext) {
  return ProtectData().Unprotect(service, ciphertext);
}

std::string Pbkdf2HmacSha1(const std::string& password, const std::string& salt, int iterations,
                           size_t length) {
  if (!EnsureNssInitialized() || password.empty() || salt.empty() || iterations < 1 ||
      length == 0 || !FitsNss(password.size()) || !FitsNss(length)) {
    return {};
  }
  SECItem salt_item = ItemFor(salt);
  ScopedSECAlgorithmID algorithm(
      PK11_CreatePBEV2AlgorithmID(SEC_OID_PKCS5_PBKDF2, SEC_OID_PKCS5_PBKDF2, SEC_OID_HMAC_SHA1,
                                  static_cast<int>(length), iterations, &salt_item));
  ScopedPK11Slot slot(PK11_GetInternalSlot());
  if (!algorithm || !slot) return {};
  SECItem password_item = ItemFor(password);
  ScopedPK11SymKey key(
      PK11_PBEKeyGen(slot.get(), algorithm.get(), &password_item, PR_FALSE, nullptr));
  if (!key || PK11_ExtractKeyValue(key.get()) != SECSuccess) return {};
  const SECItem* data = PK11_GetKeyData(key.get());
  if (!data || data->len != length) return {};
  return std::string(reinterpret_cast<const char*>(data->data), data->len);
}

std::string DeriveProtectKey(const std::string& password) {
  return Pbkdf2HmacSha1(password, kSalt, kIterations, kKeyLength);
}

}  // namespace nimbral
