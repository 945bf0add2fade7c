// Addresses come from pages (openExternal, navigations, window.open) and from
// links other programs hand over: classification, the allow list and the log
// form must take any text.

#include <fuzzer/FuzzedDataProvider.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/LogUrl.h"
#include "core/UrlScheme.h"
#include "trust/NavigationPolicyController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string allowed = input.ConsumeRandomLengthString(128);
  const std::string url = input.ConsumeRemainingBytesAsString();

  nimbral::UrlScheme(url);
  nimbral::IsUrlForDesktop(url);
  const std::string logged = nimbral::UrlForLog(url);
  if (logged.size() > url.size() + 16) abort();  // the log form only ever shortens

  nimbral::NavigationPolicyController policy;
  policy.AddUrl(allowed);
  policy.IsUrlAllowed(url, true);
  policy.IsUrlAllowed(url, false);
  nimbral::NavigationPolicyController::NormalizeUrl(url);
  policy.RemoveUrl(allowed);
  if (!policy.IsEmpty()) abort();
  return 0;
}
