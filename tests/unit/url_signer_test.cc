#include "core/UrlSigner.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/Base64.h"
#include "tests/unit/test_process.h"
#include "tests/unit/trace_capture.h"

namespace nimbral {
namespace {

using testing::FromHex;

TEST(HmacSha256Base64Test, MatchesRfc4231Vectors) {
  // Key and data in hex, the MAC as RFC 4231 gives it, and its Base64 form.
  struct Case {
    std::string key, data;
    const char* mac_hex;
    const char* mac_base64;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
       "sDRMYdjbOFNcqK/OrwvxK4gdwgDJgz2nJuk3bC4yz/c="},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
       "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM="},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
       "dz6pHjaADkaFTbjr0JGBpylZCYs++MEi2WNVFM7VZf4="},
      {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
       "glWKOJpEPA6kzIGYmfIIOoXw+qPlePgHei4/9GcpZls="},
      // Keys longer than one 64-byte block are hashed first.
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
       "YOQxWR7gtn8Niiaqy/W3f44LxiE3KMUUBUYEDw7jf1Q="},
      {std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. "
       "The key needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
       "mwn/pxuUL8snY1+81bDpRL/cY2RPBxOTin9RU1w6NeI="},
      // An empty key and an empty message are allowed.
      {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad",
       "thNnmggU2ex3L5XXeMNfxf8Wl8STcVZTxscSFEKSxa0="},
  };
  for (const Case& c : cases) {
    std::string mac = HmacSha256Base64(c.data, c.key);
    EXPECT_EQ(mac, c.mac_base64) << c.mac_hex;
    std::string raw;
    ASSERT_TRUE(Base64Decode(mac, &raw));
    EXPECT_EQ(testing::ToHex(raw), c.mac_hex);
  }
}

TEST(Base64Test, EncodesAndDecodesRfc4648Vectors) {
  const char* cases[][2] = {{"", ""},
                            {"f", "Zg=="},
                            {"fo", "Zm8="},
                            {"foo", "Zm9v"},
                            {"foob", "Zm9vYg=="},
                            {"fooba", "Zm9vYmE="},
                            {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c[0]), c[1]);
    std::string decoded = "junk";
    EXPECT_TRUE(Base64Decode(c[1], &decoded)) << c[1];
    EXPECT_EQ(decoded, c[0]);
  }
  EXPECT_EQ(Base64Encode(std::string("\xfb\xff", 2)), "+/8=");
}

TEST(Base64Test, RejectsMalformedText) {
  for (const char* text : {"Zg=", "Zg", "Z===", "====", "Zm=v", "Zm9v\n", "Zm9-", "Zg==Zg=="}) {
    std::string decoded = "junk";
    EXPECT_FALSE(Base64Decode(text, &decoded)) << text;
    EXPECT_EQ(decoded, "");
  }
}

TEST(EscapeTest, EncodesExampleTexts) {
  struct Case {
    const char* text;
    const char* unreserved;
    const char* query;
    const char* query_plus;
  } cases[] = {
      {"x y", "x%20y", "x%20y", "x+y"},
      {"a+b/c~d", "a%2Bb%2Fc~d", "a%2Bb/c~d", "a%2Bb/c~d"},
      {"\xc3\xa9", "%C3%A9", "%C3%A9", "%C3%A9"},
      {"k=v&w", "k%3Dv%26w", "k%3Dv%26w", "k%3Dv%26w"},
      {"(a),b!*:", "%28a%29%2Cb%21%2A%3A", "(a),b!*:", "(a),b!*:"},
      {"-._~AZaz09", "-._~AZaz09", "-._~AZaz09", "-._~AZaz09"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeUnreserved(c.text), c.unreserved) << c.text;
    EXPECT_EQ(EscapeQueryParam(c.text, false), c.query) << c.text;
    EXPECT_EQ(EscapeQueryParam(c.text, true), c.query_plus) << c.text;
  }
  EXPECT_EQ(EscapeUnreserved(std::string("\0\x7f\xff", 3)), "%00%7F%FF");
}

bool IsAlphaNumeric(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Every byte value against the published sets of kept characters.
TEST(EscapeTest, KeepsExactlyTheListedBytes) {
  const char kQueryEscapedPrintables[] = " \"#$%&'+;<=>?@[\\]^`{|}";
  for (int c = 0; c < 256; ++c) {
    std::string byte(1, static_cast<char>(c));
    char escape[4];
    snprintf(escape, sizeof(escape), "%%%02X", c);
    bool kept_unreserved = IsAlphaNumeric(c) || (c != 0 && std::strchr("-._~", c));
    bool printable = c >= 0x20 && c < 0x7f;
    bool kept_query = printable && !std::strchr(kQueryEscapedPrintables, c);
    EXPECT_EQ(EscapeUnreserved(byte), kept_unreserved ? byte : escape) << c;
    EXPECT_EQ(EscapeQueryParam(byte, false), kept_query ? byte : escape) << c;
  }
}

TEST(UrlSignerTest, WorkedExampleSortsPairsAndSignsTheCanonicalText) {
  UrlSigner signer;
  signer.Add("b", "x y");
  signer.Add("a", "1");
  EXPECT_EQ(signer.GetQuery(), "b=x%20y&a=1");
  signer.Sign("http://api.nimbral.example/v1/send", "s3cret", "GET");
  // HMAC-SHA256 under "s3cret" of the canonical text
  // GET&http%3A%2F%2Fapi.nimbral.example%2Fv1%2Fsend&a%3D1%26b%3Dx%2520y
  EXPECT_EQ(signer.GetUrl("http://api.nimbral.example/v1/send"),
            "http://api.nimbral.example/v1/send?a=1&b=x%20y"
            "&sig_sha256=Vc01Wf4pIqI%2Bl5HOOeAOYDIIlythAbr0hpVt7QrEBzc%3D");
}

TEST(UrlSignerTest, WithoutParametersSignsAnEmptyQuery) {
  UrlSigner signer;
  signer.Sign("http://h/", "k", "POST");
  // HMAC-SHA256 under "k" of POST&http%3A%2F%2Fh%2F&
  EXPECT_EQ(signer.GetQuery(), "sig_sha256=8vmw3r3s52kYVMhtYDKWAk5dcB491pe75pjRHONAyyY%3D");
  EXPECT_EQ(signer.GetUrl("http://h/?x"),
            "http://h/?x?sig_sha256=8vmw3r3s52kYVMhtYDKWAk5dcB491pe75pjRHONAyyY%3D");
}

TEST(UrlSignerTest, SortsWholePairsByteWise) {
  UrlSigner signer;
  for (auto pair : {std::make_pair("ab", "1"), std::make_pair("a", "2"), std::make_pair("n", "y"),
                    std::make_pair("n", "x"), std::make_pair("B", "1")}) {
    signer.Add(pair.first, pair.second);
  }
  signer.Sign("u", "k", "GET");
  std::string query = signer.GetQuery();
  EXPECT_EQ(query.substr(0, query.find("&sig_sha256=")), "B=1&a=2&ab=1&n=x&n=y");
}

TEST(UrlSignerTest, NameIsNotEncodedInThePairButOnceInTheCanonicalText) {
  UrlSigner signer;
  signer.Add("a b", "1");
  signer.Sign("u", "k", "GET");
  std::string expected = EscapeUnreserved(HmacSha256Base64("GET&u&a%20b%3D1", "k"));
  EXPECT_EQ(signer.GetQuery(), "a b=1&sig_sha256=" + expected);
}

TEST(UrlSignerTest, AddingAfterSignDropsTheSignature) {
  UrlSigner signer;
  signer.Add("a", "1");
  signer.Sign("u", "k", "GET");
  ASSERT_NE(signer.GetQuery().find("sig_sha256="), std::string::npos);
  signer.Add("b", "2");
  EXPECT_EQ(signer.GetQuery(), "a=1&b=2");
}

TEST(UrlSignerTest, SignatureIsEscapedBase64OfFullLength) {
  for (const char* secret :
       {"", "k", "a much longer secret that is over sixty-four bytes long..."}) {
    UrlSigner signer;
    signer.Add("t", "1700000000");
    signer.Sign("https://h/p", secret, "GET");
    std::string query = signer.GetQuery();
    std::string signature = query.substr(query.find("sig_sha256=") + 11);
    EXPECT_EQ(signature.find_first_of("+/="), std::string::npos) << signature;
    std::string base64;
    for (size_t i = 0; i < signature.size(); ++i) {
      if (signature[i] != '%') {
        base64 += signature[i];
        continue;
      }
      std::string escape = signature.substr(i, 3);
      base64 += escape == "%2B" ? '+' : escape == "%2F" ? '/' : escape == "%3D" ? '=' : '?';
      i += 2;
    }
    std::string mac;
    EXPECT_EQ(base64.size(), 44u) << signature;
    EXPECT_TRUE(Base64Decode(base64, &mac)) << signature;
    EXPECT_EQ(mac.size(), 32u);
  }
}

TEST(UrlSignerTest, TraceShowsTheNameButNotTheValue) {
  testing::TraceCapture capture("-app-");
  UrlSigner signer;
  signer.Add("pwd", "hunter2");
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0].rfind("UrlSigner::Add pwd=", 0), 0u);
  EXPECT_FALSE(capture.AnyContains("hunter2"));
}

}  // namespace
}  // namespace nimbral
