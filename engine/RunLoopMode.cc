#include "engine/RunLoopMode.h"

namespace nimbral {
namespace {

std::function<RunLoopModeQuery()>& Provider() {
  static auto* provider = new std::function<RunLoopModeQuery()>();
  return *provider;
}

}  // namespace

void SetRunLoopModeProvider(std::function<RunLoopModeQuery()> provider) {
  Provider() = std::move(provider);
}

RunLoopModeQuery CurrentRunLoopMode() { return Provider() ? Provider()() : RunLoopModeQuery(); }

}  // namespace nimbral
