// Measures one ChatLogWriter::AppendMessage to a 10 MB document against one to a
// small document and prints the ratio of the medians. An append overwrites the
// document's tail in place, so the ratio should stay close to 1.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ChatLogWriter.h"

namespace {

constexpr int kRuns = 2001;
constexpr size_t kLargeSize = 10 * 1024 * 1024;

nimbral::ChatLogMessage MessageTo(const std::string& conversation) {
  nimbral::ChatLogMessage m;
  m.account = "bench";
  m.conversation = conversation;
  m.display_name = conversation;
  m.sender = "peer";
  m.sender_display_name = "Peer";
  m.time = 1700000000;
  m.bracket_text = "12:00";
  m.message_html = "a message of ordinary length, with <b>some</b> markup in it";
  return m;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

double MedianMicros(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

double TimeAppend(const nimbral::ChatLogWriter& writer, const nimbral::ChatLogMessage& message,
                  const nimbral::ChatLogStyle& style) {
  auto start = std::chrono::steady_clock::now();
  writer.AppendMessage(message, style);
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main() {
  char pattern[] = "/tmp/nimbral-chatlog-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = pattern;
  // A clock fixed at the messages' day keeps date rows out of the timed appends.
  nimbral::ChatLogWriter writer(root, nimbral::kDefaultBuddyIconHost, [] { return 1700000000; });
  nimbral::ChatLogStyle style;

  // The small document: what the first message leaves on disk.
  const auto small = MessageTo("small");
  writer.AppendMessage(small, style);
  const std::string small_path = writer.ConversationLogPath("bench", "small");
  const std::string small_bytes = ReadAll(small_path);

  // The large document: the same head, rows up to 10 MB, the tail.
  const auto large = MessageTo("large");
  writer.AppendMessage(large, style);
  const std::string large_path = writer.ConversationLogPath("bench", "large");
  std::string large_bytes = ReadAll(large_path);
  const std::string tail = nimbral::kChatLogTail;
  const std::string body = large_bytes.substr(0, large_bytes.size() - tail.size());
  const size_t row_start = body.rfind("<tr>");
  const std::string row = body.substr(row_start);
  std::string filled = body;
  while (filled.size() < kLargeSize) filled += row;
  WriteAll(large_path, filled + tail);

  std::vector<double> small_times;
  std::vector<double> large_times;
  for (int i = 0; i < kRuns; ++i) {
    if (i % 100 == 0) WriteAll(small_path, small_bytes);  // keep the small document small
    small_times.push_back(TimeAppend(writer, small, style));
    large_times.push_back(TimeAppend(writer, large, style));
  }
  const double small_median = MedianMicros(small_times);
  const double large_median = MedianMicros(large_times);
  std::printf("chatlog: append median %.1f us to a %zu-byte document, %.1f us to a %zu-byte one\n",
              large_median, filled.size() + tail.size(), small_median, small_bytes.size());
  std::printf("chatlog: ratio large/small = %.2f (%d runs)\n", large_median / small_median, kRuns);

  std::error_code error;
  std::filesystem::remove_all(root, error);
  return 0;
}
