#include "main/AppQuitProtocol.h"

#include "api/AppObject.h"

namespace nimbral {
namespace {

class AppObjectAdapter : public AppQuitProtocol {
 public:
  void QuitApp() override { AppObjectImpl::GetInstance()->QuitApp(); }
  int32_t Terminate() override { return AppObjectImpl::GetInstance()->Terminate(); }
  bool IsExiting() const override { return AppObjectImpl::GetInstance()->is_exiting(); }
};

}  // namespace

AppQuitProtocol& AppObjectQuitProtocol() {
  static AppObjectAdapter* adapter = new AppObjectAdapter();
  return *adapter;
}

}  // namespace nimbral
