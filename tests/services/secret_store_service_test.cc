// Runs inside a private D-Bus session (see run-with-secret-service).
#include <gtest/gtest.h>

#include <regex>

#include "core/ProtectData.h"
#include "platform/gtk/SecretStore_gtk.h"
#include "tests/unit/test_process.h"

namespace nimbral {
namespace {

using Status = SecretStore::Status;

// Each test uses its own service names, so that tests sharing the keyring of
// one run cannot see each other's items.
std::string ServiceName(const char* suffix) {
  return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix;
}

class KeyringTest : public ::testing::Test {
 protected:
  SecretStoreGtk store_;
  ProtectData protect_{store_};
};

TEST_F(KeyringTest, StoresLooksUpAndRemovesBytes) {
  const std::string service = ServiceName("");
  for (const std::string& secret :
       {std::string("plain text"), std::string("\0\x01\xff\xfe bytes", 10)}) {
    ASSERT_EQ(store_.Store(service, "*", secret), Status::kOk);
    SecretStore::LookupResult found = store_.Lookup(service, "*");
    EXPECT_EQ(found.status, Status::kOk);
    EXPECT_EQ(found.secret, secret);
  }
  EXPECT_EQ(store_.Lookup(service, "other account").status, Status::kNotFound);
  EXPECT_EQ(store_.Remove(service, "*"), Status::kOk);
  EXPECT_EQ(store_.Lookup(service, "*").status, Status::kNotFound);
  EXPECT_EQ(store_.Remove(service, "*"), Status::kNotFound);
}

TEST_F(KeyringTest, FindsAnItemStoredByAnotherToolWithTheSameAttributes) {
  const std::string service = ServiceName("");
  auto stored = testing::RunProcess(
      {"secret-tool", "store", "--label=x", "service", service, "account", "someone"}, "pw1");
  ASSERT_TRUE(stored.started);
  ASSERT_EQ(stored.exit_code, 0);
  SecretStore::LookupResult found = store_.Lookup(service, "someone");
  EXPECT_EQ(found.status, Status::kOk);
  EXPECT_EQ(found.secret, "pw1");
}

TEST_F(KeyringTest, ProtectRoundTripsAndKeepsTheBlockFormat) {
  const std::string service = ServiceName("Auth");
  std::string five = protect_.Protect(service, "12345");
  std::string sixteen = protect_.Protect(service, "0123456789abcdef");
  EXPECT_EQ(five.size(), 16u);
  EXPECT_EQ(sixteen.size(), 32u);
  EXPECT_EQ(protect_.Unprotect(service, five), "12345");
  EXPECT_EQ(protect_.Unprotect(service, sixteen), "0123456789abcdef");
  EXPECT_EQ(protect_.Protect(service, "12345"), five);

  SecretStore::LookupResult item = store_.Lookup(service, "*");
  ASSERT_EQ(item.status, Status::kOk);
  EXPECT_TRUE(
      std::regex_match(item.secret, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
}

TEST_F(KeyringTest, AnotherServiceGivesNothing) {
  const std::string service_a = ServiceName("A"), service_b = ServiceName("B");
  // Fixed passwords, so that the wrong key surely meets invalid padding.
  ASSERT_EQ(protect_.SavePassword(service_a, "11111111-2222-4333-8444-555555555555"), Status::kOk);
  ASSERT_EQ(protect_.SavePassword(service_b, "66666666-7777-4888-9999-AAAAAAAAAAAA"), Status::kOk);
  std::string blob = protect_.Protect(service_a, "hello");
  ASSERT_EQ(protect_.Unprotect(service_a, blob), "hello");
  EXPECT_EQ(protect_.Unprotect(service_b, blob), "");

  const std::string service_c = ServiceName("C");
  EXPECT_EQ(protect_.Unprotect(service_c, blob), "");
  EXPECT_EQ(store_.Lookup(service_c, "*").status, Status::kNotFound);
}

TEST_F(KeyringTest, ItemDeletedBetweenCallsMakesOldBlobsUnreadable) {
  const std::string service = ServiceName("Auth");
  std::string old_blob = protect_.Protect(service, "credentials");
  ASSERT_FALSE(old_blob.empty());
  std::string old_password = store_.Lookup(service, "*").secret;

  // The user deletes the item with another tool.
  auto cleared =
      testing::RunProcess({"secret-tool", "clear", "service", service, "account", "*"}, "");
  ASSERT_TRUE(cleared.started);
  ASSERT_EQ(store_.Lookup(service, "*").status, Status::kNotFound);

  EXPECT_EQ(protect_.Unprotect(service, old_blob), "");
  std::string new_blob = protect_.Protect(service, "credentials");
  ASSERT_FALSE(new_blob.empty());
  EXPECT_NE(store_.Lookup(service, "*").secret, old_password);
  EXPECT_NE(protect_.Unprotect(service, old_blob), "credentials");
  EXPECT_EQ(protect_.Unprotect(service, new_blob), "credentials");
}

// Locks the login keyring; no prompt can unlock it again (there is no display),
// which is how a keyring looks whose user declined to unlock it.
void LockLoginKeyring() {
  auto locked = testing::RunProcess(
      {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
       "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
       "array:objpath:/org/freedesktop/secrets/collection/login"},
      "");
  ASSERT_TRUE(locked.started);
  ASSERT_EQ(locked.exit_code, 0);
}

// The items as the service lists them: object path, label and dates (the
// secret, shown only while unlocked, is left out).
std::string DescribeItems(const std::string& service) {
  std::string listing =
      testing::RunProcess({"secret-tool", "search", "--all", "service", service, "account", "*"},
                          "")
          .output;
  std::string description;
  std::regex line("^(\\[.*\\]|label = .*|created = .*|modified = .*)$", std::regex::multiline);
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), line);
       it != std::sregex_iterator(); ++it) {
    description += it->str() + "\n";
  }
  return description;
}

TEST(LockedKeyringTest, ProtectFailsAndTheItemSurvives) {
  SecretStoreGtk store;
  ProtectData protect(store);
  const std::string service = "LockedAuth";
  std::string blob = protect.Protect(service, "credentials");
  ASSERT_EQ(blob.size(), 16u);
  const std::string before = DescribeItems(service);
  ASSERT_NE(before.find("label = LockedAuth"), std::string::npos) << before;

  LockLoginKeyring();
  EXPECT_EQ(store.Lookup(service, "*").status, Status::kLocked);
  EXPECT_EQ(protect.Unprotect(service, blob), "");
  EXPECT_EQ(protect.Protect(service, "credentials"), "");
  EXPECT_EQ(store.Remove(service, "*"), Status::kLocked);
  EXPECT_EQ(DescribeItems(service), before);
}

TEST(NoSecretServiceTest, StoreIsUnavailableAndProtectFailsCleanly) {
  SecretStoreGtk store;
  ProtectData protect(store);
  EXPECT_EQ(store.Lookup("NimbralAuth", "*").status, Status::kUnavailable);
  EXPECT_EQ(store.Store("NimbralAuth", "*", "x"), Status::kUnavailable);
  EXPECT_EQ(store.Remove("NimbralAuth", "*"), Status::kUnavailable);
  EXPECT_EQ(protect.Protect("NimbralAuth", "credentials"), "");
  EXPECT_EQ(protect.Unprotect("NimbralAuth", std::string(16, 'x')), "");
}

}  // namespace
}  // namespace nimbral
