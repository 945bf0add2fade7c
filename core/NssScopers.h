#pragma once

#include <pk11pub.h>
#include <secoid.h>

#include <memory>

namespace nimbral {

// Owning pointers for the NSS objects used by the crypto helpers.
struct PK11SlotDeleter {
  void operator()(PK11SlotInfo* slot) const { PK11_FreeSlot(slot); }
};
struct PK11SymKeyDeleter {
  void operator()(PK11SymKey* key) const { PK11_FreeSymKey(key); }
};
struct PK11ContextDeleter {
  void operator()(PK11Context* context) const { PK11_DestroyContext(context, PR_TRUE); }
};
struct SECAlgorithmIDDeleter {
  void operator()(SECAlgorithmID* id) const { SECOID_DestroyAlgorithmID(id, PR_TRUE); }
};

using ScopedPK11Slot = std::unique_ptr<PK11SlotInfo, PK11SlotDeleter>;
using ScopedPK11SymKey = std::unique_ptr<PK11SymKey, PK11SymKeyDeleter>;
using ScopedPK11Context = std::unique_ptr<PK11Context, PK11ContextDeleter>;
using ScopedSECAlgorithmID = std::unique_ptr<SECAlgorithmID, SECAlgorithmIDDeleter>;

}  // namespace nimbral
