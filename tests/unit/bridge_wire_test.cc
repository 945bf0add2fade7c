#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bridge/host/BridgeHost.h"
#include "bridge/protocol/Channel.h"
#include "bridge/protocol/WireText.h"
#include "bridge/protocol/WireValue.h"

namespace nimbral {
namespace wire {
namespace {

WireValue Object(std::vector<WireProperty> props, WireValue::Type type = WireValue::Type::kObject,
                 uint32_t id = 0) {
  WireValue v = WireValue::Reference(type, id);
  v.props = std::move(props);
  return v;
}

TEST(WireValueTest, RoundTripsEveryKind) {
  WireValue host_function = WireValue::Reference(WireValue::Type::kHostFunction, 9);
  host_function.text = "calc";
  std::vector<WireValue> values = {
      WireValue::Undefined(),
      WireValue::Null(),
      WireValue::Bool(true),
      WireValue::Bool(false),
      WireValue::Int(-2147483647 - 1),
      WireValue::Number(0.5),
      WireValue::String(std::string("a\0b\xff", 4)),
      WireValue::Array({WireValue::Int(1), WireValue::Array({}), WireValue::String("")}),
      Object({{"b", kReadOnly, WireValue::Int(2)}, {"a", 0, WireValue::Null()}}),
      WireValue::Reference(WireValue::Type::kPageFunction, 4000000000u),
      WireValue::Reference(WireValue::Type::kGlobal, 0),
      Object({{"get", kAccessor | kReadOnly, WireValue()}, {"f", kReadOnly, host_function}},
             WireValue::Type::kHostObject, 3),
      WireValue::Date(1700000000123.0),
  };
  std::string bytes = EncodeValues(values);
  std::vector<WireValue> decoded;
  ASSERT_TRUE(DecodeValues(bytes.data(), bytes.size(), &decoded));
  EXPECT_EQ(EncodeValues(decoded), bytes);
  ASSERT_EQ(decoded.size(), values.size());
  EXPECT_EQ(decoded[6].text, std::string("a\0b\xff", 4));
  EXPECT_EQ(decoded[8].props[0].key, "b");  // key order kept
  EXPECT_EQ(decoded[8].props[0].flags, kReadOnly);
  EXPECT_EQ(decoded[9].id, 4000000000u);
  EXPECT_EQ(decoded[12].type, WireValue::Type::kDate);
  EXPECT_EQ(decoded[12].double_value, 1700000000123.0);
}

TEST(WireTextTest, EveryUtf16SequenceRoundTripsThroughTextAndJson) {
  const std::u16string cases[] = {
      u"",
      std::u16string(u"a\0b", 3),
      u"\xDFFFx",
      u"x\xD800",
      u"\xD800\xD800",
      u"\xDE00\xD83D",
      u"\xD83D\xDE00",
      u"\xFFFD",
      u"\u00e9\n\"\\/",
  };
  for (const std::u16string& units : cases) {
    std::string text = Utf16ToWireText(units);
    EXPECT_EQ(WireTextToUtf16(text), units);
    std::string json = WireTextToJson(text);
    size_t pos = 0;
    std::string back;
    ASSERT_TRUE(JsonToWireText(json, &pos, &back)) << json;
    EXPECT_EQ(pos, json.size());
    EXPECT_EQ(back, text) << json;
  }
  // Well-formed text is plain UTF-8; the rest is told apart.
  EXPECT_TRUE(IsPlainText(Utf16ToWireText(u"\xD83D\xDE00 \u00e9")));
  EXPECT_FALSE(IsPlainText(std::string("a\0b", 3)));
  EXPECT_TRUE(IsUtf8Text(std::string("a\0b", 3)));
  EXPECT_FALSE(IsUtf8Text(Utf16ToWireText(u"x\xD800")));
  // Malformed bytes from a hostile peer become U+FFFD, one per byte.
  EXPECT_EQ(WireTextToUtf16("\xff\xc3"), u"\xFFFD\xFFFD");
  size_t pos = 0;
  std::string text;
  for (const char* bad : {"", "x", "\"abc", "\"\\u12\"", "\"\\q\""}) {
    pos = 0;
    EXPECT_FALSE(JsonToWireText(bad, &pos, &text)) << bad;
  }
}

TEST(ChannelTest, RefusesWhatExceedsTheFrameLimitWithoutClosing) {
  class Echo : public Channel::Delegate {
   public:
    void OnRequest(Channel*, MessageType, std::vector<WireValue>& fields,
                   std::vector<WireValue>* reply) override {
      SetReply(reply, ReplyStatus::kOk, WireValue::String(std::string(kMaxFrameBytes, 'x')));
    }
    void OnClosed(Channel*, const std::string&) override {}
  } echo;
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Channel page(fds[0], kFromPage, &echo);
  Channel host(fds[1], kFromHost, &echo);
  host.set_timeout_ms(5000);
  // Too large to send: refused at once.
  CallResult sent =
      host.Call(MessageType::kGlobalHas,
                {WireValue::Id(1), WireValue::String(std::string(kMaxFrameBytes, 'y'))});
  EXPECT_EQ(sent.outcome, CallResult::Outcome::kTooLarge);
  // An answer too large to send: the caller gets the limit as an exception.
  std::thread serve([&page]() { page.WaitAndServe(5000); });
  CallResult answered =
      host.Call(MessageType::kGlobalHas, {WireValue::Id(1), WireValue::String("a")});
  serve.join();
  EXPECT_EQ(answered.outcome, CallResult::Outcome::kReplied);
  EXPECT_EQ(answered.status, ReplyStatus::kException);
  EXPECT_EQ(answered.value.text, kFrameTooLarge);
  EXPECT_FALSE(host.closed());
  EXPECT_FALSE(page.closed());
}

TEST(WireValueTest, NumbersThatAreInt32BecomeIntegers) {
  EXPECT_EQ(WireValue::Number(7.0).type, WireValue::Type::kInt);
  EXPECT_EQ(WireValue::Number(-2147483648.0).type, WireValue::Type::kInt);
  EXPECT_EQ(WireValue::Number(2147483648.0).type, WireValue::Type::kDouble);
  EXPECT_EQ(WireValue::Number(-0.0).type, WireValue::Type::kDouble);
  EXPECT_EQ(WireValue::Number(1.5).type, WireValue::Type::kDouble);
}

TEST(WireValueTest, RejectsMalformedInput) {
  std::string deep;
  for (int i = 0; i < kMaxDecodeDepth + 2; ++i) deep += std::string("\x07\x01\x00\x00\x00", 5);
  deep += '\0';
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"unknown tag", std::string("\x63", 1)},
      {"truncated int", std::string("\x04\x01\x02", 3)},
      {"truncated double", std::string("\x05\x01\x02\x03\x04\x05", 6)},
      {"string longer than input", std::string("\x06\x10\x00\x00\x00"
                                               "abc",
                                               8)},
      {"huge array count", std::string("\x07\xff\xff\xff\xff\x00", 6)},
      {"huge property count", std::string("\x08\xff\xff\xff\x0f", 5)},
      {"unknown property flag", std::string("\x08\x01\x00\x00\x00\x01\x00\x00\x00k\x04\x00", 12)},
      {"accessor in a plain object", std::string("\x08\x01\x00\x00\x00\x01\x00\x00\x00k\x02", 11)},
      {"nesting too deep", deep},
      {"empty host function name cut", std::string("\x0c\x01\x00\x00\x00\x05\x00", 7)},
  };
  for (const auto& c : cases) {
    std::vector<WireValue> values;
    EXPECT_FALSE(DecodeValues(c.bytes.data(), c.bytes.size(), &values)) << c.what;
  }
}

class ConstantAccessor : public CefV8Accessor {
 public:
  bool Get(const CefString&, const CefRefPtr<CefV8Value>, CefRefPtr<CefV8Value>& retval,
           CefString&) override {
    retval = CefV8Value::CreateInt(42);
    return true;
  }
  bool Set(const CefString&, const CefRefPtr<CefV8Value>, const CefRefPtr<CefV8Value>,
           CefString&) override {
    return false;
  }
};

// A raw peer talking to the host's connection code through a socket pair.
class RawPeer {
 public:
  RawPeer() {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    connection_ = BridgeHost::GetInstance()->AddConnection(fds[0]);
    fd_ = fds[1];
  }
  ~RawPeer() { close(fd_); }

  static std::string FrameBytes(uint32_t id, uint8_t kind, uint16_t type,
                                const std::string& payload) {
    std::string frame(11, '\0');
    uint32_t body = static_cast<uint32_t>(7 + payload.size());
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(body >> (8 * i));
    for (int i = 0; i < 4; ++i) frame[4 + i] = static_cast<char>(id >> (8 * i));
    frame[8] = static_cast<char>(kind);
    frame[9] = static_cast<char>(type & 0xff);
    frame[10] = static_cast<char>(type >> 8);
    return frame + payload;
  }
  void SendFrame(uint32_t id, uint8_t kind, uint16_t type, const std::string& payload) {
    SendBytes(FrameBytes(id, kind, type, payload));
  }
  // Writes without letting the host serve it (for another thread).
  void WriteOnly(const std::string& bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void SendBytes(const std::string& bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    connection_->ServeReady();
  }
  void Hello(const std::string& token) {
    SendFrame(1, 1, static_cast<uint16_t>(MessageType::kHello),
              EncodeValues({WireValue::String(token)}));
  }
  // The status of the next reply frame (requests from the host are skipped),
  // or -1 when there is none.
  int ReadReplyStatus() {
    char buffer[65536];
    ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) unread_.append(buffer, static_cast<size_t>(n));
    while (unread_.size() >= 11) {
      uint32_t body = 0;
      for (int i = 0; i < 4; ++i)
        body |= static_cast<uint32_t>(static_cast<uint8_t>(unread_[i])) << (8 * i);
      if (unread_.size() < 4 + body) return -1;
      std::string frame = unread_.substr(0, 4 + body);
      unread_.erase(0, 4 + body);
      if (frame[8] != 2) continue;  // a request of the host's
      std::vector<WireValue> fields;
      if (!DecodeValues(frame.data() + 11, frame.size() - 11, &fields) || fields.empty()) return -1;
      return fields[0].int_value;
    }
    return -1;
  }
  std::shared_ptr<BridgeConnection> connection() const { return connection_; }
  bool closed() const { return connection_->closed(); }

 private:
  std::shared_ptr<BridgeConnection> connection_;
  int fd_;
  std::string unread_;
};

TEST(BridgeConnectionTest, ClosesOnHostileInputAndHostGoesOn) {
  const std::string token = BridgeHost::GetInstance()->token();
  const uint16_t kExecute = static_cast<uint16_t>(MessageType::kExecute);
  const uint16_t kCall = static_cast<uint16_t>(MessageType::kCallFunction);
  struct {
    const char* what;
    bool authenticate;
    std::function<void(RawPeer&)> send;
  } cases[] = {
      {"wrong token", false, [](RawPeer& p) { p.Hello("not the token"); }},
      {"request before hello", false,
       [&](RawPeer& p) { p.SendFrame(1, 1, kExecute, EncodeValues({})); }},
      {"frame length too large", true, [](RawPeer& p) { p.SendBytes("\xff\xff\xff\x7f"); }},
      {"frame shorter than its header", true,
       [](RawPeer& p) { p.SendBytes(std::string("\x02\x00\x00\x00\x00\x00", 6)); }},
      {"unknown message type", true, [](RawPeer& p) { p.SendFrame(2, 1, 999, EncodeValues({})); }},
      {"host-only message from the page", true,
       [&](RawPeer& p) { p.SendFrame(2, 1, kCall, EncodeValues({})); }},
      {"wrong field count", true,
       [&](RawPeer& p) { p.SendFrame(2, 1, kExecute, EncodeValues({WireValue::Int(1)})); }},
      {"wrong field types", true,
       [&](RawPeer& p) {
         p.SendFrame(2, 1, kExecute,
                     EncodeValues({WireValue::String("x"), WireValue::Int(1),
                                   WireValue::String("f"), WireValue(), WireValue::Array({})}));
       }},
      {"page id out of range", true,
       [](RawPeer& p) {
         p.SendFrame(2, 1, static_cast<uint16_t>(MessageType::kContextCreated),
                     EncodeValues({WireValue::Int(1), WireValue::Number(1e300),
                                   WireValue::Bool(true), WireValue::String("http://x/")}));
       }},
      {"undecodable payload", true,
       [&](RawPeer& p) { p.SendFrame(2, 1, kExecute, std::string("\x63", 1)); }},
      {"unknown frame kind", true, [&](RawPeer& p) { p.SendFrame(2, 7, kExecute, ""); }},
      {"malformed reply", true, [&](RawPeer& p) { p.SendFrame(2, 2, kExecute, ""); }},
  };
  for (const auto& c : cases) {
    size_t before = BridgeHost::GetInstance()->connection_count();
    RawPeer peer;
    if (c.authenticate) {
      peer.Hello(token);
      ASSERT_FALSE(peer.closed()) << c.what;
    }
    c.send(peer);
    EXPECT_TRUE(peer.closed()) << c.what;
    EXPECT_EQ(BridgeHost::GetInstance()->connection_count(), before) << c.what;
  }
}

TEST(BridgeConnectionTest, UnknownIdsAreAnsweredOrDroppedWithoutClosing) {
  RawPeer peer;
  peer.Hello(BridgeHost::GetInstance()->token());
  EXPECT_EQ(peer.ReadReplyStatus(), static_cast<int>(ReplyStatus::kOk));
  // A call into a context the page never announced.
  peer.SendFrame(2, 1, static_cast<uint16_t>(MessageType::kExecute),
                 EncodeValues({WireValue::Int(77), WireValue::Int(5), WireValue::String("f"),
                               WireValue(), WireValue::Array({WireValue::Int(1)})}));
  EXPECT_EQ(peer.ReadReplyStatus(), static_cast<int>(ReplyStatus::kGone));
  // A reply nobody waits for (late or invented) is dropped.
  peer.SendFrame(12345, 2, static_cast<uint16_t>(MessageType::kCallFunction),
                 EncodeValues({WireValue::Int(0), WireValue::Int(1)}));
  peer.SendFrame(3, 1, static_cast<uint16_t>(MessageType::kContextReleased),
                 EncodeValues({WireValue::Int(99)}));
  EXPECT_FALSE(peer.closed());
}

TEST(BridgeConnectionTest, APageThatSaysItWaitsForTheUiIsNotWaitedFor) {
  RawPeer peer;
  std::shared_ptr<BridgeConnection> connection = peer.connection();
  connection->set_context_created_hook(nullptr);
  connection->set_call_timeout_ms(3000);
  peer.Hello(BridgeHost::GetInstance()->token());
  peer.SendFrame(2, 1, static_cast<uint16_t>(MessageType::kContextCreated),
                 EncodeValues({WireValue::Int(1), WireValue::Int(7), WireValue::Bool(true),
                               WireValue::String("http://x/")}));
  const uint16_t kWaits = static_cast<uint16_t>(MessageType::kWaitsForUi);
  // The page enters window.open while the host's call is on its way.
  std::thread page([&peer, kWaits]() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer.WriteOnly(RawPeer::FrameBytes(3, 1, kWaits, EncodeValues({WireValue::Bool(true)})));
  });
  auto start = std::chrono::steady_clock::now();
  CallResult given_up =
      connection->CallPage(MessageType::kGlobalHas, {WireValue::Id(1), WireValue::String("a")});
  page.join();
  EXPECT_EQ(given_up.outcome, CallResult::Outcome::kAbandoned);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_FALSE(connection->unresponsive());
  EXPECT_TRUE(connection->waits_for_ui());
  // Meanwhile calls are not even sent.
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(
      connection->CallPage(MessageType::kGlobalHas, {WireValue::Id(1), WireValue::String("a")})
          .outcome,
      CallResult::Outcome::kClosed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  // Back from window.open; the late answer of the abandoned call is dropped.
  peer.SendFrame(4, 1, kWaits, EncodeValues({WireValue::Bool(false)}));
  EXPECT_FALSE(connection->waits_for_ui());
  peer.SendFrame(1000, 2, static_cast<uint16_t>(MessageType::kGlobalHas),
                 EncodeValues({WireValue::Int(0), WireValue::Bool(true)}));
  // A notice that is not a boolean is malformed.
  peer.SendFrame(5, 1, kWaits, EncodeValues({WireValue::Int(1)}));
  EXPECT_TRUE(peer.closed());
}

TEST(BridgeConnectionTest, ObjectsThePageReleasedAreGone) {
  // The page never answers the host's installation calls; they time out.
  RawPeer peer;
  peer.connection()->set_call_timeout_ms(1);
  peer.connection()->set_context_created_hook([](CefRefPtr<CefV8Context> context) {
    auto object = CefV8Value::CreateObject(std::make_shared<ConstantAccessor>());
    object->SetValue("value", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_READONLY);
    context->GetGlobal()->SetValue("probe", object, V8_PROPERTY_ATTRIBUTE_READONLY);
  });
  peer.Hello(BridgeHost::GetInstance()->token());
  const uint16_t kGet = static_cast<uint16_t>(MessageType::kGet);
  const std::string get =
      EncodeValues({WireValue::Int(1), WireValue::Int(1), WireValue::String("value")});
  peer.SendFrame(2, 1, static_cast<uint16_t>(MessageType::kContextCreated),
                 EncodeValues({WireValue::Int(1), WireValue::Int(7), WireValue::Bool(true),
                               WireValue::String("http://x/")}));
  peer.SendFrame(3, 1, kGet, get);
  peer.SendFrame(4, 1, static_cast<uint16_t>(MessageType::kReleaseObject),
                 EncodeValues({WireValue::Int(1), WireValue::Int(1)}));
  peer.SendFrame(5, 1, kGet, get);
  std::vector<int> statuses;
  for (int status; (status = peer.ReadReplyStatus()) != -1;) statuses.push_back(status);
  EXPECT_EQ(statuses, (std::vector<int>{static_cast<int>(ReplyStatus::kOk),  // hello
                                        static_cast<int>(ReplyStatus::kOk),  // context
                                        static_cast<int>(ReplyStatus::kOk),  // first read
                                        static_cast<int>(ReplyStatus::kGone)}));
  EXPECT_FALSE(peer.closed());
}

}  // namespace
}  // namespace wire
}  // namespace nimbral
