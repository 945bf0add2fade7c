#include "core/ProtectData.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/UniqueId.h"
#include "tests/fakes/FakeSecretStore.h"
#include "tests/unit/test_process.h"
#include "tests/unit/trace_capture.h"

namespace nimbral {
namespace {

using testing::FromHex;
using testing::RunProcess;
using testing::ToHex;
using Status = SecretStore::Status;

constexpr char kService[] = "NimbralAuth";

TEST(Pbkdf2HmacSha1Test, MatchesPublishedVectors) {
  // RFC 6070 test vectors.
  struct Case {
    std::string password, salt;
    int iterations;
    size_t length;
    const char* hex;
  } cases[] = {
      {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {"password", "salt", 2, 20, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
      {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
       "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(Pbkdf2HmacSha1(c.password, c.salt, c.iterations, c.length)), c.hex)
        << c.password << " / " << c.iterations;
  }
}

TEST(UniqueIdTest, IsARandomUuidText) {
  std::string first = GenerateUniqueId();
  EXPECT_TRUE(std::regex_match(
      first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << first;
  EXPECT_NE(first, GenerateUniqueId());
}

class ProtectDataTest : public ::testing::Test {
 protected:
  FakeSecretStore store_;
  ProtectData protect_{store_};
};

TEST_F(ProtectDataTest, CiphertextIsPaddedToWholeBlocksAndRoundTrips) {
  const size_t kCases[][2] = {{1, 16}, {5, 16}, {15, 16}, {16, 32}, {17, 32}, {100, 112}};
  for (const auto& c : kCases) {
    std::string plaintext(c[0], 'p');
    std::string ciphertext = protect_.Protect(kService, plaintext);
    EXPECT_EQ(ciphertext.size(), c[1]) << c[0];
    EXPECT_EQ(protect_.Unprotect(kService, ciphertext), plaintext) << c[0];
  }
}

TEST_F(ProtectDataTest, FirstProtectCreatesOneItemAndEqualTextsGiveEqualCiphertexts) {
  std::string first = protect_.Protect(kService, "same text");
  std::string second = protect_.Protect(kService, "same text");
  EXPECT_EQ(first, second);
  EXPECT_EQ(store_.size(), 1u);
  EXPECT_EQ(store_.store_calls(), 1);
  EXPECT_TRUE(std::regex_match(store_.SecretOf(kService, "*"),
                               std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
}

TEST_F(ProtectDataTest, EmptyInputGivesEmptyOutputAndTouchesNothing) {
  EXPECT_EQ(protect_.Protect(kService, ""), "");
  EXPECT_EQ(protect_.Unprotect(kService, ""), "");
  EXPECT_EQ(store_.size(), 0u);
  EXPECT_EQ(store_.store_calls() + store_.remove_calls(), 0);
}

// An independent AES and PBKDF2 (the openssl tool) must produce the same bytes
// from the stored password: the ciphertext format is fixed.
TEST_F(ProtectDataTest, CiphertextMatchesIndependentImplementation) {
  store_.Put(kService, "*", "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
  const std::string plaintext = "<a v=\"1\"><d t=\"token\" s=\"secret\"/></a>";
  std::string ciphertext = protect_.Protect(kService, plaintext);
  ASSERT_FALSE(ciphertext.empty());

  // openssl derives key and IV with PBKDF2; the first 32 bytes are the key.
  auto derived =
      RunProcess({"openssl", "enc", "-aes-256-cbc", "-pbkdf2", "-md", "sha1", "-iter", "1000", "-S",
                  ToHex("kelpVine"), "-pass", "pass:3F2504E0-4F89-41D3-9A0C-0305E82C3301", "-P"},
                 "");
  ASSERT_TRUE(derived.started);
  std::smatch key_match;
  ASSERT_TRUE(std::regex_search(derived.output, key_match, std::regex("key=([0-9A-F]{64})")))
      << derived.output;
  const std::string key_hex = key_match[1];
  EXPECT_EQ(ToHex(DeriveProtectKey("3F2504E0-4F89-41D3-9A0C-0305E82C3301")),
            ToHex(FromHex(key_hex)));

  auto encrypted = RunProcess(
      {"openssl", "enc", "-aes-256-cbc", "-K", key_hex, "-iv", std::string(32, '0')}, plaintext);
  ASSERT_TRUE(encrypted.started);
  EXPECT_EQ(encrypted.exit_code, 0);
  EXPECT_EQ(ToHex(encrypted.output), ToHex(ciphertext));
}

// A different password (another service) derives another key: with these two
// fixed passwords the wrong key leaves invalid padding.
TEST_F(ProtectDataTest, AnotherServiceGivesNothing) {
  store_.Put("ServiceA", "*", "11111111-2222-4333-8444-555555555555");
  store_.Put("ServiceB", "*", "66666666-7777-4888-9999-AAAAAAAAAAAA");
  std::string ciphertext = protect_.Protect("ServiceA", "hello");
  ASSERT_EQ(protect_.Unprotect("ServiceA", ciphertext), "hello");
  EXPECT_EQ(protect_.Unprotect("ServiceB", ciphertext), "");
  EXPECT_EQ(protect_.Unprotect("ServiceC", ciphertext), "");
  EXPECT_FALSE(store_.Has("ServiceC", "*"));
}

TEST_F(ProtectDataTest, UnprotectBeforeAnyProtectCreatesNoItem) {
  EXPECT_EQ(protect_.Unprotect(kService, std::string(16, 'x')), "");
  EXPECT_EQ(store_.size(), 0u);
  EXPECT_EQ(store_.store_calls(), 0);
}

TEST_F(ProtectDataTest, DamagedCiphertextGivesNothing) {
  std::string ciphertext = protect_.Protect(kService, "hello world");
  ASSERT_EQ(ciphertext.size(), 16u);
  std::string wrong_length = ciphertext.substr(0, 15);
  std::string bad_padding = ciphertext;
  bad_padding[15] ^= 0x55;
  EXPECT_EQ(protect_.Unprotect(kService, wrong_length), "");
  EXPECT_EQ(protect_.Unprotect(kService, bad_padding), "");
}

TEST_F(ProtectDataTest, DeletedItemMakesOldBlobsUnreadableAndNextProtectCreatesAnother) {
  std::string old_blob = protect_.Protect(kService, "credentials");
  std::string old_password = store_.SecretOf(kService, "*");
  store_.Erase(kService, "*");  // deleted by the user between two calls

  EXPECT_EQ(protect_.Unprotect(kService, old_blob), "");
  std::string new_blob = protect_.Protect(kService, "credentials");
  ASSERT_FALSE(new_blob.empty());
  EXPECT_NE(store_.SecretOf(kService, "*"), old_password);
  EXPECT_NE(new_blob, old_blob);
  // The new key does not read the old blob (at best it yields other bytes).
  EXPECT_NE(protect_.Unprotect(kService, old_blob), "credentials");
}

// A keyring that cannot be asked must never cost the user the item that
// protects earlier blobs.
TEST_F(ProtectDataTest, UnusableStoreFailsAndLeavesTheItemAlone) {
  for (Status failure : {Status::kUnavailable, Status::kLocked, Status::kDenied, Status::kError}) {
    FakeSecretStore store;
    ProtectData protect(store);
    std::string blob = protect.Protect(kService, "credentials");
    std::string password = store.SecretOf(kService, "*");
    int writes = store.store_calls() + store.remove_calls();

    store.FailLookup(failure);
    EXPECT_EQ(protect.Protect(kService, "credentials"), "") << SecretStoreStatusText(failure);
    EXPECT_EQ(protect.Unprotect(kService, blob), "");
    EXPECT_EQ(store.store_calls() + store.remove_calls(), writes);
    EXPECT_EQ(store.SecretOf(kService, "*"), password);

    store.FailLookup(Status::kOk);
    EXPECT_EQ(protect.Unprotect(kService, blob), "credentials");
  }
}

TEST_F(ProtectDataTest, NoSecretServiceGivesEmptyResults) {
  store_.FailEverything(Status::kUnavailable);
  EXPECT_EQ(protect_.Protect(kService, "credentials"), "");
  EXPECT_EQ(protect_.Unprotect(kService, std::string(16, 'x')), "");
  EXPECT_EQ(store_.store_calls() + store_.remove_calls(), 0);
}

TEST_F(ProtectDataTest, ItemWithoutUsablePasswordIsReplaced) {
  store_.Put(kService, "*", "");
  std::string ciphertext = protect_.Protect(kService, "credentials");
  EXPECT_EQ(ciphertext.size(), 16u);
  EXPECT_FALSE(store_.SecretOf(kService, "*").empty());
  EXPECT_EQ(protect_.Unprotect(kService, ciphertext), "credentials");
}

TEST_F(ProtectDataTest, FailingToAddTheItemGivesEmptyResult) {
  store_.FailStore(Status::kDenied);
  EXPECT_EQ(protect_.Protect(kService, "credentials"), "");
  EXPECT_FALSE(store_.Has(kService, "*"));
}

TEST_F(ProtectDataTest, SavePasswordReplacesAndRemovePasswordDeletes) {
  store_.Put(kService, "*", "old");
  EXPECT_EQ(protect_.SavePassword(kService, "new"), Status::kOk);
  EXPECT_EQ(store_.SecretOf(kService, "*"), "new");
  EXPECT_EQ(protect_.RemovePassword(kService), Status::kOk);
  EXPECT_EQ(protect_.RemovePassword(kService), Status::kNotFound);
  EXPECT_FALSE(store_.Has(kService, "*"));

  store_.Put(kService, "*", "kept");
  store_.FailRemove(Status::kLocked);
  EXPECT_EQ(protect_.SavePassword(kService, "new"), Status::kLocked);
  EXPECT_EQ(store_.SecretOf(kService, "*"), "kept");
}

TEST_F(ProtectDataTest, TraceLinesFollowTheOperationsAndNeverShowThePassword) {
  testing::TraceCapture capture("-app-");
  std::string blob = protect_.Protect(kService, "credentials");
  EXPECT_EQ(capture.messages(),
            (std::vector<std::string>{
                "LoadKey serviceName=NimbralAuth", "  failed item not found",
                "SavePassword serviceName=NimbralAuth", "RemovePassword serviceName=NimbralAuth",
                "  failed item not found", "  result = ok", "LoadKey serviceName=NimbralAuth",
                "  key loaded", "  key freed"}));
  const std::string password = store_.SecretOf(kService, "*");
  EXPECT_FALSE(capture.AnyContains(password));
  capture.Clear();
  protect_.RemovePassword(kService);
  EXPECT_EQ(capture.messages(),
            (std::vector<std::string>{"RemovePassword serviceName=NimbralAuth", "  key was found",
                                      "  item was deleted"}));
  EXPECT_FALSE(capture.AnyContains(password));
}

}  // namespace
}  // namespace nimbral
