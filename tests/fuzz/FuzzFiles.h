// A private folder per fuzzing process, for parsers that read their input from
// a file (settings, property lists, databases) and writers that need a place
// to write.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace nimbral_fuzz {

inline const std::string& PrivateFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/nimbral-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) abort();
    return std::string(made);
  }();
  return folder;
}

// Writes the input as the named file in the private folder and returns its path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = PrivateFolder() + "/" + name;
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) abort();
  if (size > 0 && fwrite(data, 1, size, file) != size) abort();
  fclose(file);
  return path;
}

}  // namespace nimbral_fuzz
