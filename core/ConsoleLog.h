#pragma once

#include <ctime>
#include <functional>
#include <mutex>
#include <string>

namespace nimbral {

// The page console log: every message a page writes to its console, appended
// to one file. Once the file has reached the size limit it is moved aside to
// a dated name before the next message ("console.2024-3-7.9-5.log"); a
// second move in the same minute takes ".1", ".2", ... before ".log", so an
// earlier file is never overwritten. Any thread.
class ConsoleLog {
 public:
  static constexpr long long kRotateBytes = 1048576;

  // `path` is the log file; `now` gives the local time of a rotation.
  explicit ConsoleLog(std::string path, std::function<std::time_t()> now = nullptr);

  // Appends one entry; a file that cannot be opened is skipped silently.
  void Write(const std::string& message, const std::string& source, int line);

  const std::string& path() const { return path_; }

  // The dated name for `when` in the log's folder, with `counter` > 0 as the
  // number before ".log".
  std::string DatedPath(std::time_t when, int counter) const;

 private:
  void RotateIfFull();

  std::mutex lock_;
  std::string path_;
  std::function<std::time_t()> now_;
};

}  // namespace nimbral
