#pragma once

#include "core/sync/syncservice.h"

// Link passwords in the desktop's secret store, through the one secret-store
// thread of this module (the same store the external layer's passwords use).
TSyncSecrets KeychainSyncSecrets();
