// Feeds arbitrary bytes to the host's end of a bridge connection, as a hostile
// web process would send them after a valid greeting, and also straight to the
// value decoder and, as a payload of every message, to the message decoders.
// The host must neither crash, leak nor hang.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/ScriptInstaller.h"
#include "bridge/host/BridgeHost.h"
#include "bridge/protocol/WireMessages.h"
#include "bridge/protocol/WireValue.h"

namespace {

using nimbral::BridgeHost;
using nimbral::wire::EncodeValues;
using nimbral::wire::MessageType;
using nimbral::wire::WireValue;

std::string HelloFrame(const std::string& token) {
  std::string payload = EncodeValues({WireValue::String(token)});
  uint32_t body = static_cast<uint32_t>(7 + payload.size());
  std::string frame(11, '\0');
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(body >> (8 * i));
  frame[4] = 1;  // id
  frame[8] = 1;  // request
  frame[9] = static_cast<char>(MessageType::kHello);
  return frame + payload;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  BridgeHost::GetInstance()->set_call_timeout_ms(0);  // the fuzzer never answers
  BridgeHost::GetInstance()->SetContextCreatedHook(&nimbral::OnScriptContextCreated);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  std::vector<WireValue> values;
  if (nimbral::wire::DecodeValues(bytes, size, &values)) {
    for (uint16_t type = 0; type < static_cast<uint16_t>(MessageType::kCount); ++type) {
      nimbral::wire::IsWellFormed(static_cast<MessageType>(type), values);
    }
  }

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  int buffer = 1 << 20;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  auto connection = BridgeHost::GetInstance()->AddConnection(fds[0]);
  std::string hello = HelloFrame(BridgeHost::GetInstance()->token());
  if (WriteAll(fds[1], hello.data(), hello.size()) && WriteAll(fds[1], bytes, size)) {
    connection->ServeReady();
  }
  close(fds[1]);
  connection->ServeReady();  // sees the closed socket
  connection->Close("done");
  return 0;
}
