#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Base64.h"
#include "core/KeyFileUserDefaults.h"
#include "core/KeychainMigrator.h"
#include "core/LocalStorageMigrator.h"
#include "core/ProtectData.h"
#include "tests/fakes/FakeSecretStore.h"
#include "tests/fakes/ScopedTempDir.h"

namespace nimbral {
namespace {

namespace fs = std::filesystem;

// A local-storage database written through the SQLite C API.
class LocalStorageFixture {
 public:
  explicit LocalStorageFixture(
      const std::string& path,
      const char* schema = "CREATE TABLE ItemTable (key TEXT, value BLOB)") {
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    if (schema) Exec(schema);
  }
  ~LocalStorageFixture() { sqlite3_close(db_); }

  void Exec(const char* sql) {
    ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  }

  // Inserts a row; the value is bound as text (all its bytes, zeros included) or as a blob.
  void Insert(const std::string& key, const std::string& value, bool as_blob = false) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, "INSERT INTO ItemTable (key, value) VALUES (?, ?)", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (as_blob) {
      sqlite3_bind_blob(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_text(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

class LocalStorageMigratorTest : public ::testing::Test {
 protected:
  LocalStorageMigratorTest()
      : folder_(temp_.path() + "/ULO/localStorage"),
        protect_(store_),
        migrator_("chat.example", folder_, "nimbral", protect_) {}

  std::string DatabasePath() const { return folder_ + "/http_chat.example_0.localstorage"; }
  std::string SessionKey() const { return "_ulo_session-on-chat.example-80-auth-current-userData"; }

  // The JSON the earlier client stored: userName and the protected signing info.
  std::string SessionJson(const std::string& user, const std::string& plaintext,
                          const std::string& service = "ULOAuth") {
    const std::string auth = Base64Encode(protect_.Protect(service, plaintext));
    return "{\"userName\":\"" + user + "\",\"auth\":\"" + auth + "\"}";
  }
  std::string GoodJson(const std::string& user = "alice") {
    return SessionJson(user, "ulo:signingInfo?token=a%2Bb%20c+d&sessionKey=50%zz");
  }

  ScopedTempDir temp_;
  std::string folder_;
  FakeSecretStore store_;
  ProtectData protect_;
  LocalStorageMigrator migrator_;
};

TEST_F(LocalStorageMigratorTest, TakesOverTheSessionOnce) {
  {
    LocalStorageFixture db(DatabasePath());
    db.Insert("other", "{}");
    db.Insert(SessionKey(), GoodJson());
  }
  EXPECT_TRUE(migrator_.IsPending());
  ASSERT_TRUE(migrator_.Migrate());
  EXPECT_EQ(migrator_.user_name(), "alice");
  EXPECT_EQ(migrator_.token(), "a+b c d");
  EXPECT_EQ(migrator_.session_key(), "50%zz");

  migrator_.MarkDone();
  EXPECT_EQ(ReadFileBytes(folder_ + "/http_chat.example_0.migrated"), "nimbral:8.0.0.6");
  EXPECT_FALSE(migrator_.IsPending());
  EXPECT_FALSE(LocalStorageMigrator("chat.example", folder_, "nimbral", protect_).IsPending());
}

TEST_F(LocalStorageMigratorTest, SessionValueCases) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, bool>> rows;  // value, stored as blob
    bool migrates;
  };
  const std::string good = GoodJson("last");
  const std::vector<Case> cases = {
      {"last row wins", {{GoodJson("first"), false}, {good, false}}, true},
      {"a bad last row is not skipped", {{good, false}, {"{", false}}, false},
      {"cut at the first zero byte", {{good + std::string("\0trailing", 9), false}}, true},
      {"zero byte inside the JSON", {{good.substr(0, 5) + '\0' + good.substr(5), false}}, false},
      {"UTF-16LE blob", {{Utf16Le(good), true}}, true},
      {"plain blob", {{good, true}}, true},
      {"empty value", {{"", false}}, false},
      {"not JSON", {{"userName=alice", false}}, false},
      {"trailing text after JSON", {{good + " x", false}}, false},
      {"JSON array", {{"[\"alice\"]", false}}, false},
      {"userName not a string", {{"{\"userName\":1,\"auth\":\"AAAA\"}", false}}, false},
      {"auth missing", {{"{\"userName\":\"a\"}", false}}, false},
      {"auth not Base64", {{"{\"userName\":\"a\",\"auth\":\"ab!d\"}", false}}, false},
      {"auth Base64 without padding", {{"{\"userName\":\"a\",\"auth\":\"YWJjZA\"}", false}}, false},
      {"auth under another service",
       {{SessionJson("a", "ulo:signingInfo?token=t&sessionKey=s", "OtherAuth"), false}},
       false},
      {"prefix not at the start",
       {{SessionJson("a", " ulo:signingInfo?token=t&sessionKey=s"), false}},
       false},
      {"prefix later in the text",
       {{SessionJson("a", "x=ulo:signingInfo?token=t&sessionKey=s"), false}},
       false},
      {"no session key", {{SessionJson("a", "ulo:signingInfo?token=t"), false}}, false},
      {"no token", {{SessionJson("a", "ulo:signingInfo?sessionKey=s"), false}}, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder_);
    {
      LocalStorageFixture db(DatabasePath());
      for (const auto& [value, blob] : c.rows) db.Insert(SessionKey(), value, blob);
    }
    LocalStorageMigrator migrator("chat.example", folder_, "nimbral", protect_);
    EXPECT_EQ(migrator.Migrate(), c.migrates) << c.name;
    if (c.migrates) {
      EXPECT_EQ(migrator.user_name(), "last") << c.name;
      EXPECT_EQ(migrator.token(), "a+b c d") << c.name;
    }
  }
}

TEST_F(LocalStorageMigratorTest, UnexpectedSchemaFailsAndStaysPending) {
  const std::vector<std::pair<const char*, const char*>> schemas = {
      {"no value column", "CREATE TABLE ItemTable (key TEXT, val BLOB)"},
      {"no key column", "CREATE TABLE ItemTable (keys TEXT, value BLOB)"},
      {"no ItemTable", "CREATE TABLE Items (key TEXT, value BLOB)"},
  };
  for (const auto& [name, schema] : schemas) {
    fs::remove_all(folder_);
    { LocalStorageFixture db(DatabasePath(), schema); }
    EXPECT_TRUE(migrator_.IsPending()) << name;
    EXPECT_FALSE(migrator_.Migrate()) << name;
    EXPECT_TRUE(migrator_.IsPending()) << name;
    EXPECT_FALSE(fs::exists(folder_ + "/http_chat.example_0.migrated")) << name;
  }
}

TEST_F(LocalStorageMigratorTest, MissingDatabaseIsNotCreated) {
  fs::create_directories(folder_);
  EXPECT_FALSE(migrator_.IsPending());
  EXPECT_FALSE(migrator_.Migrate());
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(LocalStorageMigratorTest, NamesFollowTheHost) {
  LocalStorageMigrator empty("", "/f", "r", protect_);
  EXPECT_EQ(empty.DatabasePath(), "/f/http__0.localstorage");
  EXPECT_EQ(empty.MarkerPath(), "/f/http__0.migrated");
  EXPECT_EQ(empty.SessionKey(), "_ulo_session-on--80-auth-current-userData");
}

TEST_F(LocalStorageMigratorTest, HostThatNamesAnotherFolderTouchesNothing) {
  // "x/../../elsewhere" would put the database and the marker outside the folder.
  { LocalStorageFixture db(temp_.path() + "/ULO/elsewhere_0.localstorage"); }
  fs::create_directories(folder_ + "/http_x");
  for (const std::string& host :
       std::vector<std::string>{"x/../../elsewhere", std::string("chat\0x", 6)}) {
    LocalStorageMigrator migrator(host, folder_, "nimbral", protect_);
    EXPECT_FALSE(migrator.IsPending());
    EXPECT_FALSE(migrator.Migrate());
    migrator.MarkDone();
  }
  EXPECT_FALSE(fs::exists(temp_.path() + "/ULO/elsewhere_0.migrated"));
  EXPECT_FALSE(fs::exists(folder_ + "/http_chat"));
}

TEST(QueryValueTest, DecodesPercentAndPlus) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a%2Bb%20c+d", "a+b c d"},
      {"50%zz", "50%zz"},
      {"%4", "%4"},
      {"%", "%"},
      {"%%41", "%A"},
      {"%e9%E9", "\xE9\xE9"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"%00x", std::string("\0x", 2)},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(DecodeQueryValue(text), decoded) << text;
}

// ---- keychain takeover ------------------------------------------------------

const char kXmlPreferences[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>"
    "<key>default_screenname</key><string>bob smith</string>"
    "<key>other</key><integer>1</integer>"
    "</dict></plist>";

// The same dictionary in the binary format, written byte by byte: header,
// five objects, two-byte offset table, trailer.
std::string BinaryPreferences() {
  std::string objects;
  std::vector<size_t> offsets;
  auto add = [&](const std::string& o) {
    offsets.push_back(8 + objects.size());
    objects += o;
  };
  add(std::string("\xD2\x01\x02\x03\x04", 5));                 // {1: 3, 2: 4}
  add(std::string("\x5F\x10\x12", 3) + "default_screenname");  // 18 chars, long form
  add("\x55other");
  add("\x59"
      "bob smith");
  add(std::string("\x10\x01", 2));
  std::string out = "bplist00" + objects;
  const size_t table = out.size();
  for (size_t off : offsets) {
    out += static_cast<char>(off >> 8);
    out += static_cast<char>(off & 0xFF);
  }
  out += std::string(6, '\0') + "\x02\x01";
  out += std::string(7, '\0') + "\x05";
  out += std::string(8, '\0');
  out += std::string(7, '\0') + static_cast<char>(table);
  return out;
}

class KeychainMigratorTest : public ::testing::Test {
 protected:
  KeychainMigratorTest()
      : prefs_(temp_.path() + "/Preferences/com.orv.ulo.desktop.plist"),
        defaults_(temp_.path() + "/nimbral/defaults.conf") {}

  ScopedTempDir temp_;
  std::string prefs_;
  FakeSecretStore store_;
  KeyFileUserDefaults defaults_;
};

TEST_F(KeychainMigratorTest, ReadsScreenNameAndPasswordFromEitherFormat) {
  store_.Put("ULO", "bob smith", "s3cret");
  for (const std::string& bytes : {std::string(kXmlPreferences), BinaryPreferences()}) {
    WriteFileBytes(prefs_, bytes);
    KeychainMigrator migrator(prefs_, store_, defaults_);
    EXPECT_TRUE(migrator.IsPending());
    ASSERT_TRUE(migrator.ReadAccount());
    EXPECT_EQ(migrator.screen_name(), "bob smith");
    EXPECT_EQ(migrator.password(), "s3cret");
  }
}

TEST_F(KeychainMigratorTest, MissingOrRefusedPasswordStillGivesTheScreenName) {
  WriteFileBytes(prefs_, kXmlPreferences);
  store_.Put("ULO", "someone else", "x");
  store_.Put("ULOAuth", "bob smith", "x");
  KeychainMigrator migrator(prefs_, store_, defaults_);
  EXPECT_TRUE(migrator.ReadAccount());
  EXPECT_EQ(migrator.screen_name(), "bob smith");
  EXPECT_EQ(migrator.password(), "");

  store_.Put("ULO", "bob smith", "s3cret");
  for (auto status : {SecretStore::Status::kDenied, SecretStore::Status::kLocked,
                      SecretStore::Status::kUnavailable}) {
    store_.FailLookup(status);
    EXPECT_TRUE(migrator.ReadAccount());
    EXPECT_EQ(migrator.password(), "");
  }
}

TEST_F(KeychainMigratorTest, PreferencesWithoutAScreenNameGiveFalse) {
  const std::vector<std::string> files = {
      "<plist><dict><key>other</key><string>x</string></dict></plist>",
      "<plist><dict><key>default_screenname</key><integer>5</integer></dict></plist>",
      "<plist><array><string>default_screenname</string></array></plist>",
      "garbage",
  };
  store_.Put("ULO", "x", "pw");
  for (const std::string& file : files) {
    WriteFileBytes(prefs_, file);
    KeychainMigrator migrator(prefs_, store_, defaults_);
    EXPECT_FALSE(migrator.ReadAccount()) << file;
  }
}

TEST_F(KeychainMigratorTest, MigratedFlagEndsTheTakeoverForGood) {
  KeychainMigrator missing(prefs_, store_, defaults_);
  EXPECT_FALSE(missing.IsPending());

  WriteFileBytes(prefs_, kXmlPreferences);
  KeychainMigrator migrator(prefs_, store_, defaults_);
  EXPECT_TRUE(migrator.IsPending());
  EXPECT_TRUE(migrator.ReadAccount());
  EXPECT_TRUE(migrator.IsPending());  // reading alone does not record the takeover
  migrator.SetMigratedFlag();
  EXPECT_FALSE(migrator.IsPending());

  KeyFileUserDefaults reread(temp_.path() + "/nimbral/defaults.conf");
  EXPECT_TRUE(reread.GetBool("ulo_keychain_migrated"));
  EXPECT_FALSE(KeychainMigrator(prefs_, store_, reread).IsPending());
  EXPECT_EQ(ReadFileBytes(prefs_), kXmlPreferences);  // the earlier client's file is untouched
}

TEST(MigrationLocationsTest, FollowTheXdgFolders) {
  ScopedEnv data("XDG_DATA_HOME", "/data");
  ScopedEnv config("XDG_CONFIG_HOME", "/config");
  EXPECT_EQ(LocalStorageMigrator::DefaultFolder(), "/data/ULO/localStorage");
  EXPECT_EQ(KeychainMigrator::DefaultPreferencesPath(),
            "/config/Preferences/com.orv.ulo.desktop.plist");
}

}  // namespace
}  // namespace nimbral
