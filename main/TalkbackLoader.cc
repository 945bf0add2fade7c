#include "main/TalkbackLoader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/SystemLog.h"

namespace nimbral {

const char kTalkbackIdentitySymbol[] = "talkback_identity";
const char kTalkbackVersionSymbol[] = "talkback_version";
const char kTalkbackInitSymbol[] = "talkback_init";
const char kTalkbackTerminateSymbol[] = "talkback_terminate";
const char kTalkbackAnnotateSymbol[] = "talkback_annotate";
const char kTalkbackManifest[] = "talkback/manifest.ini";
const char kTalkbackFailureLine[] = "Talkback failed to initialize";

namespace {

const char* const kLibraryNames[] = {"talkback.so", "talkback/talkback.so"};

// "Talkback crash reporter 1", each byte XOR kScrambleKey.
const unsigned char kScrambleKey = 0x5A;
const unsigned char kScrambledIdentity[] = {0x0E, 0x3B, 0x36, 0x31, 0x38, 0x3B, 0x39, 0x31, 0x7A,
                                            0x39, 0x28, 0x3B, 0x29, 0x32, 0x7A, 0x28, 0x3F, 0x2A,
                                            0x35, 0x28, 0x2E, 0x3F, 0x28, 0x7A, 0x6B};

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

std::string TalkbackIdentity() {
  std::string identity;
  for (unsigned char byte : kScrambledIdentity) {
    identity.push_back(static_cast<char>(byte ^ kScrambleKey));
  }
  return identity;
}

int TalkbackLoader::Bind(const std::string& base_dir, const std::string& manifest) {
  if (IsBound()) return 0;
  void* library = Open(base_dir);
  if (!library) return -1;
  if (!IsExpectedLibrary(library) || !ResolveEntryPoints(library)) {
    Close(library);
    return -2;
  }
  if (init_(kTalkbackInterfaceVersion, base_dir.c_str(), manifest.c_str()) != 0) {
    Close(library);
    return -3;
  }
  library_ = library;
  return 0;
}

void TalkbackLoader::Unbind() {
  if (!IsBound()) return;
  terminate_();
  Close(library_);
  library_ = nullptr;
}

void* TalkbackLoader::Open(const std::string& base_dir) {
  for (const char* name : kLibraryNames) {
    std::string path = JoinPath(base_dir, name);
    if (access(path.c_str(), F_OK) == 0) return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  return nullptr;
}

bool TalkbackLoader::IsExpectedLibrary(void* library) {
  auto* identity = static_cast<const char*>(dlsym(library, kTalkbackIdentitySymbol));
  std::string expected = TalkbackIdentity();
  if (!identity || std::strncmp(identity, expected.c_str(), expected.size() + 1) != 0) {
    return false;
  }
  auto version = reinterpret_cast<VersionFunction>(dlsym(library, kTalkbackVersionSymbol));
  return version && version(kTalkbackInterfaceVersion) > kTalkbackMinimumVersion;
}

bool TalkbackLoader::ResolveEntryPoints(void* library) {
  init_ = reinterpret_cast<InitFunction>(dlsym(library, kTalkbackInitSymbol));
  terminate_ = reinterpret_cast<TerminateFunction>(dlsym(library, kTalkbackTerminateSymbol));
  annotate_ = reinterpret_cast<AnnotateFunction>(dlsym(library, kTalkbackAnnotateSymbol));
  return init_ && terminate_ && annotate_;
}

void TalkbackLoader::Close(void* library) {
  init_ = nullptr;
  terminate_ = nullptr;
  annotate_ = nullptr;
  dlclose(library);
}

int BindCrashReporter(TalkbackLoader& loader, const std::string& base_dir, SystemLog& log) {
  int result = loader.Bind(base_dir, kTalkbackManifest);
  if (result != 0) log.WriteLine(kTalkbackFailureLine);
  return result;
}

std::string CrashReporterBaseDir() {
  const char* base = std::getenv("FC_SPIRAL_BASE");
  if (base && *base) return base;
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(length));
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace nimbral
