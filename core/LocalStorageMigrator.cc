#include "core/LocalStorageMigrator.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <utility>

#include "bridge/protocol/Utf8.h"
#include "core/Base64.h"
#include "core/JsonReader.h"
#include "core/UserDirectories.h"

namespace nimbral {

const char LocalStorageMigrator::kProtectService[] = "ULOAuth";
const char LocalStorageMigrator::kVersion[] = "8.0.0.6";

namespace {

const char kTableName[] = "ItemTable";
const char kSigningInfoPrefix[] = "ulo:signingInfo?";

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// One open database, closed on every path.
class Database {
 public:
  explicit Database(const std::string& path) {
    // Read-write like the earlier client's own opens (so a hot journal can be
    // rolled back), but never created: a missing file is a failure.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// One prepared statement, finalized on every path. Input reaches SQL only
// through bound parameters.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  bool BindText(int index, const std::string& text) {
    return sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool Step() { return sqlite3_step(stmt_) == SQLITE_ROW; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool HasTable(sqlite3* db) {
  Statement s(db, "SELECT name FROM sqlite_master WHERE type='table' AND name=?");
  return s.ok() && s.BindText(1, kTableName) && s.Step();
}

bool HasColumn(sqlite3* db, const char* column) {
  Statement s(db, "PRAGMA TABLE_INFO(ItemTable)");
  if (!s.ok()) return false;
  const size_t wanted = std::strlen(column);
  while (s.Step()) {
    const void* name = sqlite3_column_text(s.get(), 1);
    size_t length = static_cast<size_t>(sqlite3_column_bytes(s.get(), 1));
    if (name && length == wanted && std::memcmp(name, column, wanted) == 0) return true;
  }
  return false;
}

// The value of the last row whose key is `key`, or empty.
std::string LastValueFor(sqlite3* db, const std::string& key) {
  Statement s(db, "SELECT value FROM ItemTable WHERE key=?");
  std::string value;
  if (!s.ok() || !s.BindText(1, key)) return value;
  while (s.Step()) {
    if (sqlite3_column_type(s.get(), 0) == SQLITE_BLOB) {
      const void* bytes = sqlite3_column_blob(s.get(), 0);
      value = SessionValueFromColumn(bytes, sqlite3_column_bytes(s.get(), 0), true);
    } else {
      const void* text = sqlite3_column_text(s.get(), 0);
      value = SessionValueFromColumn(text, sqlite3_column_bytes(s.get(), 0), false);
    }
  }
  return value;
}

// UTF-16LE to UTF-8 up to the first zero unit; empty on an unpaired surrogate.
std::string Utf16LeToUtf8(const unsigned char* bytes, size_t length) {
  std::u16string units;
  for (size_t i = 0; i < length / 2; ++i) {
    char16_t unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  std::string out;
  if (!AppendUtf16AsUtf8(units, LoneSurrogates::kRefuse, &out)) return std::string();
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decoded value after the first occurrence of `name` ("token="), up to the
// next "&" or the end.
bool FindQueryValue(const std::string& text, const char* name, std::string* value) {
  size_t at = text.find(name);
  if (at == std::string::npos) return false;
  size_t start = at + std::strlen(name);
  size_t end = text.find('&', start);
  *value = DecodeQueryValue(text.substr(start, end == std::string::npos ? end : end - start));
  return true;
}

}  // namespace

std::string DecodeQueryValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else if (c == '+') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string SessionValueFromColumn(const void* bytes, int length, bool is_blob) {
  if (!bytes || length <= 0) return std::string();
  const auto* data = static_cast<const unsigned char*>(bytes);
  const size_t size = static_cast<size_t>(length);
  if (is_blob && size >= 2 && size % 2 == 0 && data[1] == 0 && data[0] != 0) {
    return Utf16LeToUtf8(data, size);
  }
  const void* zero = std::memchr(data, 0, size);
  size_t cut = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - data) : size;
  return std::string(reinterpret_cast<const char*>(data), cut);
}

std::string LocalStorageMigrator::DefaultFolder() {
  return DataHomeDirectory() + "/ULO/localStorage";
}

LocalStorageMigrator::LocalStorageMigrator(std::string host, std::string folder,
                                           std::string run_name, ProtectData& protect)
    : host_(std::move(host)),
      folder_(std::move(folder)),
      run_name_(std::move(run_name)),
      protect_(protect) {}

bool LocalStorageMigrator::HostIsUsable() const {
  return host_.find('/') == std::string::npos && host_.find('\0') == std::string::npos;
}

std::string LocalStorageMigrator::DatabasePath() const {
  return folder_ + "/http_" + host_ + "_0.localstorage";
}

std::string LocalStorageMigrator::MarkerPath() const {
  return folder_ + "/http_" + host_ + "_0.migrated";
}

std::string LocalStorageMigrator::SessionKey() const {
  return "_ulo_session-on-" + host_ + "-80-auth-current-userData";
}

bool LocalStorageMigrator::IsPending() const {
  return HostIsUsable() && Exists(folder_) && Exists(DatabasePath()) && !Exists(MarkerPath());
}

bool LocalStorageMigrator::Migrate() {
  if (!HostIsUsable()) return false;
  Database db(DatabasePath());
  if (!db.get() || !HasTable(db.get()) || !HasColumn(db.get(), "key") ||
      !HasColumn(db.get(), "value")) {
    return false;
  }
  const std::string value = LastValueFor(db.get(), SessionKey());
  if (value.empty()) return false;

  JsonStringMembers members;
  if (!ParseJsonObjectStrings(value, &members)) return false;
  auto user = members.find("userName");
  auto auth = members.find("auth");
  if (user == members.end() || auth == members.end()) return false;
  if (!ReadSigningInfo(auth->second)) return false;
  user_name_ = user->second;
  return true;
}

bool LocalStorageMigrator::ReadSigningInfo(const std::string& auth) {
  std::string ciphertext;
  if (!Base64Decode(auth, &ciphertext)) return false;
  const std::string plaintext = protect_.Unprotect(kProtectService, ciphertext);
  if (plaintext.compare(0, sizeof(kSigningInfoPrefix) - 1, kSigningInfoPrefix) != 0) return false;
  std::string token;
  std::string session_key;
  if (!FindQueryValue(plaintext, "token=", &token) ||
      !FindQueryValue(plaintext, "sessionKey=", &session_key)) {
    return false;
  }
  token_ = std::move(token);
  session_key_ = std::move(session_key);
  return true;
}

void LocalStorageMigrator::MarkDone() const {
  if (!HostIsUsable()) return;
  std::ofstream marker(MarkerPath(), std::ios::trunc);
  marker << run_name_ << ":" << kVersion;
}

}  // namespace nimbral
