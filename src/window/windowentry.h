#pragma once

// The one entry point of the window module (libselvane-window.so). The
// program loads the module only when it starts the window, so a command
// never pays for the window's libraries. Returns the program's exit code.
extern "C" int selvane_window_main(int argc, char **argv);

using SelvaneWindowMain = int (*)(int argc, char **argv);
inline constexpr char SelvaneWindowMainName[] = "selvane_window_main";
