#include "bridge/protocol/Channel.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace nimbral {
namespace wire {
namespace {

// Frame layout: u32 body length, then the body: u32 id, u8 kind, u16 type, payload.
constexpr size_t kLengthBytes = 4;
constexpr size_t kBodyHeaderBytes = 7;
constexpr uint8_t kKindRequest = 1;
constexpr uint8_t kKindReply = 2;

int64_t NowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

uint32_t GetU32(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}

void PutU32(uint32_t value, char* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Remaining milliseconds until `deadline` (negative deadline: for ever).
int Remaining(int64_t deadline) {
  if (deadline < 0) return -1;
  return static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
}

}  // namespace

Channel::Channel(int fd, Sender local, Delegate* delegate)
    : fd_(fd), local_(local), delegate_(delegate) {}

Channel::~Channel() {
  if (fd_ >= 0) close(fd_);
}

void Channel::Close(const std::string& reason) {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  inbox_.clear();
  inbox_pos_ = 0;
  early_replies_.clear();
  if (delegate_) delegate_->OnClosed(this, reason);
}

Channel::SendOutcome Channel::SendFrame(uint32_t id, bool is_reply, uint16_t type,
                                        const std::vector<WireValue>& fields) {
  std::string bytes(kLengthBytes + kBodyHeaderBytes, '\0');
  for (const WireValue& field : fields) EncodeValue(field, &bytes);
  size_t body = bytes.size() - kLengthBytes;
  if (body > kMaxFrameBytes) return SendOutcome::kTooLarge;  // the peer would reject it
  PutU32(static_cast<uint32_t>(body), &bytes[0]);
  PutU32(id, &bytes[4]);
  bytes[8] = static_cast<char>(is_reply ? kKindReply : kKindRequest);
  bytes[9] = static_cast<char>(type & 0xff);
  bytes[10] = static_cast<char>(type >> 8);
  return WriteAll(bytes) ? SendOutcome::kSent : SendOutcome::kFailed;
}

bool Channel::WriteAll(const std::string& bytes) {
  size_t done = 0;
  int64_t deadline = timeout_ms_ < 0 ? -1 : NowMs() + timeout_ms_;
  while (fd_ >= 0 && done < bytes.size()) {
    ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p = {fd_, POLLOUT, 0};
      int wait = Remaining(deadline);
      if (poll(&p, 1, wait) == 0 && wait >= 0) {
        Close("peer does not read");
        return false;
      }
      continue;
    }
    Close(std::string("write failed: ") + std::strerror(errno));
    return false;
  }
  return fd_ >= 0;
}

bool Channel::SpinForInput() {
  // A synchronous peer usually answers within microseconds: checking for a
  // short while before sleeping saves the cost of being woken up again.
  constexpr int64_t kSpinUs = 30;
  char probe;
  int64_t until = NowUs() + kSpinUs;
  do {
    ssize_t n = recv(fd_, &probe, 1, MSG_DONTWAIT | MSG_PEEK);
    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
  } while (NowUs() < until);
  return false;
}

bool Channel::Receive(int wait_ms, size_t max_bytes) {
  if (fd_ < 0) return false;
  bool ready = wait_ms != 0 && SpinForInput();
  if (wait_ms > 0 && !ready) {
    pollfd p = {fd_, POLLIN, 0};
    int r = poll(&p, 1, wait_ms);
    if (r == 0) return false;
    if (r < 0) return errno == EINTR ? false : (Close("poll failed"), false);
  }
  // Waiting for ever is one blocking read (the common case of a page waiting
  // for the host); everything else reads only what is there.
  bool block = wait_ms < 0 && !ready;
  char chunk[65536];
  bool got = false;
  size_t read = 0;
  while (fd_ >= 0 && read < max_bytes) {
    ssize_t n = recv(fd_, chunk, sizeof chunk, block ? 0 : MSG_DONTWAIT);
    if (n > 0) {
      if (inbox_pos_ > 0 && inbox_pos_ == inbox_.size()) {
        inbox_.clear();
        inbox_pos_ = 0;
      }
      inbox_.append(chunk, static_cast<size_t>(n));
      read += static_cast<size_t>(n);
      got = true;
      block = false;
      if (static_cast<size_t>(n) < sizeof chunk) break;
      continue;
    }
    if (n == 0) {
      Close("peer closed the connection");
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!block) break;
      pollfd p = {fd_, POLLIN, 0};  // a non-blocking socket: wait here instead
      poll(&p, 1, -1);
      continue;
    }
    Close(std::string("read failed: ") + std::strerror(errno));
    return false;
  }
  return got;
}

bool Channel::TakeFrame(Frame* frame) {
  size_t available = inbox_.size() - inbox_pos_;
  if (available < kLengthBytes) return false;
  const char* start = inbox_.data() + inbox_pos_;
  uint32_t body = GetU32(start);
  if (body < kBodyHeaderBytes || body > kMaxFrameBytes) {
    Close("malformed frame length");
    return false;
  }
  if (available - kLengthBytes < body) return false;
  const char* p = start + kLengthBytes;
  frame->id = GetU32(p);
  uint8_t kind = static_cast<uint8_t>(p[4]);
  frame->type = static_cast<uint8_t>(p[5]) | (static_cast<uint8_t>(p[6]) << 8);
  frame->is_reply = kind == kKindReply;
  bool decoded = (kind == kKindRequest || kind == kKindReply) &&
                 DecodeValues(p + kBodyHeaderBytes, body - kBodyHeaderBytes, &frame->fields);
  inbox_pos_ += kLengthBytes + body;
  if (inbox_pos_ == inbox_.size()) {
    inbox_.clear();
    inbox_pos_ = 0;
  } else if (inbox_pos_ > (1u << 20)) {
    inbox_.erase(0, inbox_pos_);
    inbox_pos_ = 0;
  }
  if (!decoded) {
    Close("malformed frame");
    return false;
  }
  ++frames_received_;
  return true;
}

bool Channel::IsPending(uint32_t id) const {
  return std::find(pending_.begin(), pending_.end(), id) != pending_.end();
}

void Channel::Dispatch(Frame& frame) {
  if (!frame.is_reply) {
    ServeRequest(frame);
    return;
  }
  bool well_formed = frame.fields.size() == 2 && frame.fields[0].type == WireValue::Type::kInt &&
                     frame.fields[0].int_value >= 0 && frame.fields[0].int_value <= 3;
  if (!well_formed) {
    Close("malformed reply");
    return;
  }
  // A reply to an outer call (the peer answered out of order) is kept for it;
  // a reply to an abandoned call is dropped.
  if (IsPending(frame.id)) early_replies_[frame.id] = std::move(frame);
}

void Channel::ServeRequest(Frame& frame) {
  const MessageInfo* info = FindMessageInfo(frame.type);
  if (!info || info->sender == local_ ||
      static_cast<int>(frame.fields.size()) != info->field_count) {
    Close(std::string("unexpected message ") + (info ? info->name : "of unknown type"));
    return;
  }
  std::vector<WireValue> reply;
  bool answered = info->mode == kWithReply;
  if (answered) ++serving_depth_;
  delegate_->OnRequest(this, static_cast<MessageType>(frame.type), frame.fields, &reply);
  if (answered) --serving_depth_;
  if (info->mode == kFireAndForget || fd_ < 0) return;
  if (reply.size() != 2) SetReply(&reply, ReplyStatus::kGone, WireValue::Undefined());
  if (SendFrame(frame.id, true, frame.type, reply) == SendOutcome::kTooLarge) {
    // The caller waits for an answer: it learns why there is no result.
    SetReply(&reply, ReplyStatus::kException, WireValue::String(kFrameTooLarge));
    SendFrame(frame.id, true, frame.type, reply);
  }
}

CallResult Channel::Call(MessageType type, std::vector<WireValue> fields) {
  CallResult result;
  uint32_t id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;
  if (fd_ < 0) return result;
  SendOutcome sent = SendFrame(id, false, static_cast<uint16_t>(type), fields);
  if (sent != SendOutcome::kSent) {
    if (sent == SendOutcome::kTooLarge) result.outcome = CallResult::Outcome::kTooLarge;
    return result;
  }
  pending_.push_back(id);
  deadlines_[id] = timeout_ms_ < 0 ? -1 : NowMs() + timeout_ms_;
  while (fd_ >= 0) {
    if (abandoned_.count(id)) {
      result.outcome = CallResult::Outcome::kAbandoned;
      break;
    }
    auto early = early_replies_.find(id);
    if (early != early_replies_.end()) {
      result.outcome = CallResult::Outcome::kReplied;
      result.status = static_cast<ReplyStatus>(early->second.fields[0].int_value);
      result.value = std::move(early->second.fields[1]);
      early_replies_.erase(early);
      break;
    }
    // Checked before every frame too: a peer that keeps sending requests
    // instead of the answer gets no more time than a silent one.
    int wait = Remaining(deadlines_[id]);  // a TimeoutPause may have moved it
    if (wait == 0) {
      result.outcome = CallResult::Outcome::kTimedOut;
      break;
    }
    Frame frame;
    if (TakeFrame(&frame)) {
      Dispatch(frame);  // may serve a nested request, or file a reply
      continue;
    }
    if (fd_ < 0) break;
    Receive(wait);
  }
  pending_.erase(std::find(pending_.begin(), pending_.end(), id));
  deadlines_.erase(id);
  early_replies_.erase(id);
  abandoned_.erase(id);
  if (pending_.empty() && has_pending_input() && pending_input_callback_) {
    pending_input_callback_();
  }
  return result;
}

Channel::TimeoutPause::TimeoutPause(Channel* channel) : channel_(channel), started_ms_(NowMs()) {}

Channel::TimeoutPause::~TimeoutPause() {
  int64_t paused = NowMs() - started_ms_;
  for (auto& entry : channel_->deadlines_) {
    if (entry.second >= 0) entry.second += paused;
  }
}

bool Channel::Post(MessageType type, std::vector<WireValue> fields) {
  if (fd_ < 0) return false;
  uint32_t id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;
  return SendFrame(id, false, static_cast<uint16_t>(type), fields) == SendOutcome::kSent;
}

void Channel::ServeReady() {
  // A bounded share of work per turn of the owner's loop: a peer that writes
  // without pause cannot hold the loop. What is left waits for the next turn
  // (the socket stays readable, or the pending-input callback asks for one).
  Receive(0, kMaxBytesPerTurn);
  Frame frame;
  for (int served = 0; fd_ >= 0 && TakeFrame(&frame);) {
    Dispatch(frame);
    if (++served == kMaxFramesPerTurn) break;
  }
  if (pending_.empty() && HasCompleteFrame() && pending_input_callback_) {
    pending_input_callback_();
  }
}

bool Channel::HasCompleteFrame() const {
  size_t available = inbox_.size() - inbox_pos_;
  return fd_ >= 0 && available >= kLengthBytes &&
         available - kLengthBytes >= GetU32(inbox_.data() + inbox_pos_);
}

void Channel::WaitAndServe(int timeout_ms) {
  if (Receive(timeout_ms) || inbox_pos_ < inbox_.size()) {
    Frame frame;
    while (fd_ >= 0 && TakeFrame(&frame)) Dispatch(frame);
  }
}

}  // namespace wire
}  // namespace nimbral
