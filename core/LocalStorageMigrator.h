#pragma once

#include <string>

#include "core/ProtectData.h"

namespace nimbral {

// Takes over a signed-in session that the earlier desktop client left in its
// browser's local-storage database, once per host.
//
// Files, in `folder` (by default $XDG_DATA_HOME/ULO/localStorage, where the
// earlier client's application-support data lives on this platform):
//   http_<host>_0.localstorage  the SQLite database (table ItemTable: key, value)
//   http_<host>_0.migrated      the marker written when the takeover is done
//
// The session row's value is a JSON object with the strings "userName" and
// "auth"; "auth" is Base64 of a ciphertext protected under the service
// "ULOAuth" whose plaintext is "ulo:signingInfo?...token=...&sessionKey=...".
//
// The earlier client's files are only read. A host holding "/" or a zero byte
// would name a file outside the folder and is refused: nothing is pending,
// nothing migrates and no marker is written.
class LocalStorageMigrator {
 public:
  static const char kProtectService[];  // "ULOAuth"
  static const char kVersion[];         // written into the marker

  static std::string DefaultFolder();

  LocalStorageMigrator(std::string host, std::string folder, std::string run_name,
                       ProtectData& protect);

  // The folder exists, the database is in it and the marker is not.
  bool IsPending() const;
  // Reads the user name, token and session key; true only when all three were found.
  bool Migrate();
  // Writes the marker: run name, ":" and kVersion, without line end.
  void MarkDone() const;

  std::string DatabasePath() const;
  std::string MarkerPath() const;
  std::string SessionKey() const;

  const std::string& user_name() const { return user_name_; }
  const std::string& token() const { return token_; }
  const std::string& session_key() const { return session_key_; }

 private:
  bool HostIsUsable() const;
  // Unprotects `auth` and takes token and session key from its query.
  bool ReadSigningInfo(const std::string& auth);

  std::string host_;
  std::string folder_;
  std::string run_name_;
  ProtectData& protect_;
  std::string user_name_;
  std::string token_;
  std::string session_key_;
};

// Query-value decoding: "%XX" (either case) becomes that byte, a "%" not
// followed by two hexadecimal digits stays, "+" becomes a space, every other
// byte is copied.
std::string DecodeQueryValue(const std::string& text);

// The session value as read from the database: text up to its first zero
// byte; a BLOB that holds UTF-16LE text (its second byte is zero) is decoded
// to UTF-8 instead. Exposed for tests.
std::string SessionValueFromColumn(const void* bytes, int length, bool is_blob);

}  // namespace nimbral
