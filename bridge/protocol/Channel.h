#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge/protocol/WireMessages.h"
#include "bridge/protocol/WireValue.h"

namespace nimbral {
namespace wire {

// The outcome of a request sent with Channel::Call.
struct CallResult {
  // kTooLarge: the request was not sent, its encoding exceeds kMaxFrameBytes.
  // kAbandoned: the owner stopped waiting (AbandonCalls); a late reply is dropped.
  enum class Outcome { kReplied, kTimedOut, kClosed, kTooLarge, kAbandoned };
  Outcome outcome = Outcome::kClosed;
  ReplyStatus status = ReplyStatus::kGone;
  WireValue value;  // the result (kOk) or the exception text (kException)

  bool ok() const { return outcome == Outcome::kReplied && status == ReplyStatus::kOk; }
};

// One end of a bridge connection over a stream socket: length-prefixed frames
// carrying requests and replies with ids, as declared in WireMessages.h.
//
// Re-entrancy: while Call waits for its reply it keeps serving the requests that
// the peer sends meanwhile (the peer may be calling us from inside the very
// request we sent it), so synchronous calls nest freely in both directions.
// Replies arrive in nesting order; a reply to an abandoned call is dropped.
//
// Everything runs on the thread that owns the channel. Any malformed frame,
// unexpected message or socket error closes the channel; the delegate is told
// once, with the reason.
class Channel {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // A request from the peer, already checked against the message table
    // (type, sender, field count); wire::Dispatch decodes its fields. For a
    // message with a reply, fill `reply` with (status, value); leaving it
    // empty answers (kGone, undefined).
    virtual void OnRequest(Channel* channel, MessageType type, std::vector<WireValue>& fields,
                           std::vector<WireValue>* reply) = 0;
    // Called once when the channel closes. The channel must outlive this call.
    virtual void OnClosed(Channel* channel, const std::string& reason) = 0;
  };

  // Takes ownership of the connected socket `fd`. `local` says which side this is.
  Channel(int fd, Sender local, Delegate* delegate);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // How long Call waits for a reply (and a write for room); negative: for ever.
  void set_timeout_ms(int timeout_ms) { timeout_ms_ = timeout_ms; }

  CallResult Call(MessageType type, std::vector<WireValue> fields);
  // Sends a fire-and-forget message; false when the channel is closed.
  bool Post(MessageType type, std::vector<WireValue> fields);
  // The same for a declared message (a struct of WireMessages.h).
  template <typename Message>
  CallResult Call(Message message) {
    return Call(Message::kType, Encode(std::move(message)));
  }
  template <typename Message>
  bool Post(Message message) {
    return Post(Message::kType, Encode(std::move(message)));
  }
  // Reads what the socket has and serves every complete request without
  // blocking; for the owner's main loop when the socket is readable.
  void ServeReady();
  // Waits up to `timeout_ms` for input, then serves it (tests and simple loops).
  void WaitAndServe(int timeout_ms);

  // Input already read from the socket and not served yet. After a Call the
  // socket may hold nothing while requests wait here, so the owner's main loop
  // must serve them without waiting for the socket to become readable.
  bool has_pending_input() const { return fd_ >= 0 && inbox_pos_ < inbox_.size(); }
  // Called when a Call returns while input is pending (see has_pending_input).
  void set_pending_input_callback(std::function<void()> callback) {
    pending_input_callback_ = std::move(callback);
  }

  // True while a call of this side waits for the peer's reply.
  bool waiting_for_reply() const { return !pending_.empty(); }
  // True while this side serves a request the peer waits for (the peer is
  // blocked until the answer).
  bool serving_request() const { return serving_depth_ > 0; }

  // While one exists, the calls waiting on this channel do not count time
  // towards their time-out: the peer's request being served then waits for a
  // person (a dialog), and the peer is not the one holding things up.
  class TimeoutPause {
   public:
    explicit TimeoutPause(Channel* channel);
    ~TimeoutPause();
    TimeoutPause(const TimeoutPause&) = delete;
    TimeoutPause& operator=(const TimeoutPause&) = delete;

   private:
    Channel* channel_;
    int64_t started_ms_;
  };

  // Makes every call waiting now return kAbandoned without its reply (for a
  // request being served meanwhile: the peer said it cannot answer soon).
  void AbandonCalls() { abandoned_.insert(pending_.begin(), pending_.end()); }

  // Frames received so far (requests and replies, also late ones): tells
  // whether the peer has shown signs of life since some moment.
  uint64_t frames_received() const { return frames_received_; }

  void Close(const std::string& reason);
  bool closed() const { return fd_ < 0; }
  int fd() const { return fd_; }

 private:
  struct Frame {
    uint32_t id = 0;
    bool is_reply = false;
    uint16_t type = 0;
    std::vector<WireValue> fields;
  };

  enum class SendOutcome { kSent, kTooLarge, kFailed };
  SendOutcome SendFrame(uint32_t id, bool is_reply, uint16_t type,
                        const std::vector<WireValue>& fields);
  bool WriteAll(const std::string& bytes);
  // Reads whatever is available; waits up to `wait_ms` (0: no wait, <0: for ever).
  // False when nothing new arrived or the channel closed.
  bool Receive(int wait_ms, size_t max_bytes = SIZE_MAX);
  // Checks for input for a few microseconds without sleeping; true when some came.
  bool SpinForInput();
  // Extracts the next complete frame from the inbox; false when there is none
  // (or the frame was malformed, which closes the channel).
  bool TakeFrame(Frame* frame);
  bool HasCompleteFrame() const;
  void Dispatch(Frame& frame);
  void ServeRequest(Frame& frame);
  bool IsPending(uint32_t id) const;

  int fd_;
  Sender local_;
  Delegate* delegate_;
  int timeout_ms_ = -1;
  uint32_t next_id_ = 1;
  std::string inbox_;
  size_t inbox_pos_ = 0;
  std::vector<uint32_t> pending_;            // ids of the calls waiting, innermost last
  std::set<uint32_t> abandoned_;             // of those, the ones given up
  std::map<uint32_t, int64_t> deadlines_;    // of the calls waiting; -1: none
  std::map<uint32_t, Frame> early_replies_;  // replies to outer calls that came early
  std::function<void()> pending_input_callback_;
  int serving_depth_ = 0;  // requests with a reply being served, nested
  uint64_t frames_received_ = 0;
};

}  // namespace wire
}  // namespace nimbral
