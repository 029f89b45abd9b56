#pragma once

#include "core/sync/syncservice.h"

// Link passwords in the desktop's secret store, through the one thread of
// this module that talks to it. A missing secret service is an error text.
TSyncSecrets DesktopSyncSecrets();
