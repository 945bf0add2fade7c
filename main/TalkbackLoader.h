#pragma once

#include <string>

namespace nimbral {

class SystemLog;

// Names the host looks up in the crash-reporter library:
//   const char talkback_identity[];           identification string
//   int  talkback_version(int interface);     library version for that interface
//   int  talkback_init(int interface, const char* base_dir, const char* manifest);  0 = ok
//   void talkback_terminate(void);
//   int  talkback_annotate(const char* key, const char* value);
extern const char kTalkbackIdentitySymbol[];
extern const char kTalkbackVersionSymbol[];
extern const char kTalkbackInitSymbol[];
extern const char kTalkbackTerminateSymbol[];
extern const char kTalkbackAnnotateSymbol[];

// Interface version the host speaks; the library must report a version above 8.
constexpr int kTalkbackInterfaceVersion = 9;
constexpr int kTalkbackMinimumVersion = 8;

extern const char kTalkbackManifest[];     // "talkback/manifest.ini"
extern const char kTalkbackFailureLine[];  // "Talkback failed to initialize"

// The library's identification string (kept scrambled in the binary).
std::string TalkbackIdentity();

// Binds the crash-reporting library with dlopen, checks it and initialises it.
class TalkbackLoader {
 public:
  TalkbackLoader() = default;
  ~TalkbackLoader() = default;  // stays bound: Unbind runs from the exit handler
  TalkbackLoader(const TalkbackLoader&) = delete;
  TalkbackLoader& operator=(const TalkbackLoader&) = delete;

  // Opens "talkback.so", else "talkback/talkback.so", under `base_dir`; checks
  // identity and version; resolves the entry points; initialises with
  // `manifest`. Returns 0 when bound; otherwise nothing stays open.
  int Bind(const std::string& base_dir, const std::string& manifest);
  // Calls the library's terminate entry point and closes it; nothing when unbound.
  void Unbind();
  bool IsBound() const { return library_ != nullptr; }

 private:
  using VersionFunction = int (*)(int);
  using InitFunction = int (*)(int, const char*, const char*);
  using TerminateFunction = void (*)();
  using AnnotateFunction = int (*)(const char*, const char*);

  static void* Open(const std::string& base_dir);
  static bool IsExpectedLibrary(void* library);
  bool ResolveEntryPoints(void* library);
  void Close(void* library);

  void* library_ = nullptr;
  InitFunction init_ = nullptr;
  TerminateFunction terminate_ = nullptr;
  AnnotateFunction annotate_ = nullptr;
};

// Binds `loader` with the standard manifest; on failure writes exactly one
// kTalkbackFailureLine to `log`. Returns 0 when bound.
int BindCrashReporter(TalkbackLoader& loader, const std::string& base_dir, SystemLog& log);

// $FC_SPIRAL_BASE when set, otherwise the folder of the executable.
std::string CrashReporterBaseDir();

}  // namespace nimbral
