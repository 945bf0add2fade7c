#pragma once

namespace nimbral {

// Starts NSS once per process without any key or certificate database. Safe
// to call from several threads at the same time; later calls only answer.
// Returns false when NSS could not be started (the failure is logged once).
bool EnsureNssInitialized();

}  // namespace nimbral
