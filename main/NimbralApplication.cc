#include "main/NimbralApplication.h"

namespace nimbral {

NimbralApplication* NimbralApplication::SharedApplication() {
  static NimbralApplication* application = new NimbralApplication();
  return application;
}

}  // namespace nimbral
