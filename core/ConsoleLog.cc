#include "core/ConsoleLog.h"

#include <sys/stat.h>

#include <cstdio>

namespace nimbral {
namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

ConsoleLog::ConsoleLog(std::string path, std::function<std::time_t()> now)
    : path_(std::move(path)), now_(now ? std::move(now) : [] { return std::time(nullptr); }) {}

std::string ConsoleLog::DatedPath(std::time_t when, int counter) const {
  std::tm local = {};
  localtime_r(&when, &local);
  char name[96];
  std::snprintf(name, sizeof(name), "console.%04d-%d-%d.%d-%d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  std::string folder;
  size_t slash = path_.rfind('/');
  if (slash != std::string::npos) folder = path_.substr(0, slash + 1);
  std::string result = folder + name;
  if (counter > 0) result += "." + std::to_string(counter);
  return result + ".log";
}

void ConsoleLog::RotateIfFull() {
  struct stat info;
  if (stat(path_.c_str(), &info) != 0 || info.st_size < kRotateBytes) return;
  std::time_t when = now_();
  for (int counter = 0; counter < 1000; ++counter) {
    std::string target = DatedPath(when, counter);
    if (Exists(target)) continue;
    // A failed move leaves the file in place; the entry is appended to it.
    std::rename(path_.c_str(), target.c_str());
    return;
  }
}

void ConsoleLog::Write(const std::string& message, const std::string& source, int line) {
  std::lock_guard<std::mutex> hold(lock_);
  RotateIfFull();
  FILE* file = std::fopen(path_.c_str(), "ab");
  if (!file) return;
  std::string entry = "Message: " + message + "\r\nSource: " + source +
                      "\r\nLine: " + std::to_string(line) + "\r\n-----------------------\r\n";
  std::fwrite(entry.data(), 1, entry.size(), file);
  std::fclose(file);
}

}  // namespace nimbral
