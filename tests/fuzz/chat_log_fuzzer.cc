// Every field of a chat-log message comes from page script: names must never
// lead outside the logs folder, and appends must keep the document whole.

#include <fuzzer/FuzzedDataProvider.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/ChatLogWriter.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string root = nimbral_fuzz::PrivateFolder() + "/logs";
  nimbral::ChatLogWriter writer(root, nimbral::kDefaultBuddyIconHost, [] { return 1700000000; });

  nimbral::ChatLogMessage message;
  message.account = input.ConsumeRandomLengthString(24);
  message.conversation = input.ConsumeRandomLengthString(24);
  message.display_name = input.ConsumeRandomLengthString(32);
  message.sender = input.ConsumeRandomLengthString(24);
  message.sender_display_name = input.ConsumeRandomLengthString(32);
  message.time = input.ConsumeIntegral<int64_t>();
  message.bracket_text = input.ConsumeRandomLengthString(32);
  message.message_html = input.ConsumeRandomLengthString(256);
  nimbral::ChatLogStyle style;
  style.group_title = input.ConsumeRandomLengthString(16);
  style.one_to_one_title = input.ConsumeRandomLengthString(16);

  nimbral::IsSafeLogName(message.account);
  nimbral::IsSafeLogName(message.conversation);
  nimbral::FileUrlFor(message.conversation);
  if (nimbral::IsSafeLogName(message.account) && nimbral::IsSafeLogName(message.conversation)) {
    const std::string path = writer.ConversationLogPath(message.account, message.conversation);
    // The file is root/ACCOUNT/CONVERSATION.html: one folder level, no way up.
    if (path.compare(0, root.size() + 1, root + "/") != 0) abort();
    const std::string inside = path.substr(root.size() + 1);
    const size_t slash = inside.find('/');
    if (slash == std::string::npos || inside.find('/', slash + 1) != std::string::npos) abort();
    if (message.account == "." || message.account == "..") abort();
    writer.AppendMessage(message, style);
    writer.AppendEvent(message.account, message.conversation, input.ConsumeRandomLengthString(64));
    writer.DeleteAccountLogs(message.account);
  }
  return 0;
}
