#pragma once

// The one entry point of the sync module (libselvane-sync.so): runs
// `selvane sync ...` (argv[1] is "sync"). The program loads the module only
// for that command, so no other command pays for the network and the secret
// store. Returns the program's exit code.
extern "C" int selvane_sync_main(int argc, char **argv);

using SelvaneSyncMain = int (*)(int argc, char **argv);
inline constexpr char SelvaneSyncMainName[] = "selvane_sync_main";
