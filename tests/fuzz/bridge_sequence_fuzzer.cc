// Drives the host's end of a bridge connection with sequences of well-formed
// messages, as a hostile web process that knows the protocol would send them:
// contexts created and released, calls into the ids the host handed out (its
// functions registered as listeners of their own events, events fired, nested
// host calls), property reads and writes, released objects, page functions of
// dead contexts. Each input byte picks the next message or a part of it. The
// host must neither crash, leak nor hang.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/AppObject.h"
#include "api/EventObject.h"
#include "api/RelayObject.h"
#include "api/ScriptInstaller.h"
#include "bridge/host/BridgeHost.h"
#include "bridge/protocol/WireMessages.h"
#include "bridge/protocol/WireValue.h"

namespace {

using nimbral::BridgeHost;
using nimbral::wire::EncodeValues;
using nimbral::wire::MessageType;
using nimbral::wire::WireProperty;
using nimbral::wire::WireValue;

// Reads the input a byte at a time; zeros once it is used up.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

const char* const kNames[] = {
    "fire", "register",      "unregister", "calc",          "log",    "terminate",
    "name", "info",          "onreply",    "reply",         "events", "blankWindowUrl",
    "x",    "app.terminate", "x\0evil",    "\xed\xbf\xbfx",
};

std::string Name(Input& in) {
  size_t index = in.Byte() % (sizeof kNames / sizeof kNames[0]);
  return index == 14 ? std::string("x\0evil", 6) : kNames[index];
}

WireValue Value(Input& in, int depth) {
  uint8_t kind = in.Byte();
  uint32_t id = in.Byte() % 48;
  switch (depth > 3 ? kind % 5 : kind % 11) {
    case 0:
      return WireValue::Undefined();
    case 1:
      return WireValue::Int(static_cast<int8_t>(id));
    case 2:
      return WireValue::String(Name(in));
    case 3:
      return WireValue::Null();
    case 4:
      return WireValue::Number(id + 0.5);
    case 5:
      return WireValue::Reference(WireValue::Type::kPageFunction, id);
    case 6: {
      WireValue function = WireValue::Reference(WireValue::Type::kHostFunction, id);
      function.text = Name(in);
      return function;
    }
    case 7:
      return WireValue::Reference(WireValue::Type::kHostObject, id);
    case 8:
      return WireValue::Reference(WireValue::Type::kGlobal, 0);
    case 9: {
      std::vector<WireValue> items;
      for (int i = in.Byte() % 4; i > 0; --i) items.push_back(Value(in, depth + 1));
      return WireValue::Array(std::move(items));
    }
    default: {
      WireValue object = WireValue::Reference(WireValue::Type::kObject, 0);
      for (int i = in.Byte() % 4; i > 0; --i) {
        object.props.push_back(WireProperty{Name(in), 0, Value(in, depth + 1)});
      }
      return object;
    }
  }
}

std::string Frame(uint32_t id, MessageType type, const std::vector<WireValue>& fields) {
  std::string payload = EncodeValues(fields);
  uint32_t body = static_cast<uint32_t>(7 + payload.size());
  std::string frame(11, '\0');
  for (int i = 0; i < 4; ++i) {
    frame[i] = static_cast<char>(body >> (8 * i));
    frame[4 + i] = static_cast<char>(id >> (8 * i));
  }
  frame[8] = 1;  // request
  frame[9] = static_cast<char>(static_cast<uint16_t>(type) & 0xff);
  frame[10] = static_cast<char>(static_cast<uint16_t>(type) >> 8);
  return frame + payload;
}

std::string Message(Input& in, uint32_t id) {
  WireValue context = WireValue::Id(1 + in.Byte() % 3);
  switch (in.Byte() % 8) {
    case 0:
      return Frame(id, MessageType::kContextCreated,
                   {context, WireValue::Int(in.Byte()), WireValue::Bool(in.Byte() % 4 != 0),
                    WireValue::String("http://chat.example/app/")});
    case 1:
      return Frame(id, MessageType::kContextReleased, {context});
    case 2:
    case 3: {
      WireValue object = WireValue::Id(in.Byte() % 48);
      WireValue receiver = Value(in, 2);
      std::vector<WireValue> args;
      for (int i = in.Byte() % 4; i > 0; --i) args.push_back(Value(in, 1));
      return Frame(
          id, MessageType::kExecute,
          {context, object, WireValue::String(""), receiver, WireValue::Array(std::move(args))});
    }
    case 4:
      return Frame(id, MessageType::kGet,
                   {context, WireValue::Id(in.Byte() % 48), WireValue::String(Name(in))});
    case 5:
      return Frame(
          id, MessageType::kSet,
          {context, WireValue::Id(in.Byte() % 48), WireValue::String(Name(in)), Value(in, 0)});
    case 6:
      return Frame(id, MessageType::kReleaseObject, {context, WireValue::Id(in.Byte() % 48)});
    default:
      return Frame(id, MessageType::kRunDialog,
                   {context, WireValue::Int(in.Byte() % 3), WireValue::String(Name(in)),
                    WireValue::String("")});
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  BridgeHost::GetInstance()->set_call_timeout_ms(0);  // the peer never answers
  BridgeHost::GetInstance()->SetContextCreatedHook(&nimbral::OnScriptContextCreated);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  std::string stream =
      Frame(1, MessageType::kHello, {WireValue::String(BridgeHost::GetInstance()->token())});
  stream += Frame(2, MessageType::kContextCreated,
                  {WireValue::Id(1), WireValue::Int(1), WireValue::Bool(true),
                   WireValue::String("http://chat.example/app/")});
  for (uint32_t id = 3; !in.empty() && stream.size() < (1u << 20); ++id) {
    stream += Message(in, id);
  }
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  int buffer = 4 << 20;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  auto connection = BridgeHost::GetInstance()->AddConnection(fds[0]);
  if (WriteAll(fds[1], stream)) {
    // The host serves a bounded share per turn: turn until all is served.
    for (int turn = 0; turn < 4096 && !connection->closed(); ++turn) {
      pollfd readable = {fds[0], POLLIN, 0};
      if (poll(&readable, 1, 0) <= 0 && !connection->has_pending_input()) break;
      connection->ServeReady();
    }
  }
  close(fds[1]);
  connection->ServeReady();
  connection->Close("done");
  nimbral::EventManager::ResetForTesting();
  nimbral::RelayObject::GetInstance()->ResetForTesting();
  nimbral::AppObjectImpl::GetInstance()->ResetForTesting();
  return 0;
}
