#include "engine/Engine.h"

namespace nimbral {
namespace {

std::unique_ptr<Engine>& Instance() {
  static std::unique_ptr<Engine>* engine = new std::unique_ptr<Engine>();
  return *engine;
}

}  // namespace

Engine* GetEngine() { return Instance().get(); }

void SetEngine(std::unique_ptr<Engine> engine) { Instance() = std::move(engine); }

}  // namespace nimbral
