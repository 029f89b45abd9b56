# Builds under the sanitizers, each in its own build folder:
#   SELVANE_SANITIZE  everything with ASan and UBSan (`make test-asan`, GCC or clang)
#   SELVANE_FUZZ      the libFuzzer targets of tests/fuzz (`make fuzz`, clang only)
# Included before any target, so every target of such a build is instrumented.
option(SELVANE_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SELVANE_FUZZ "Build the libFuzzer targets of tests/fuzz (needs clang)" OFF)

if(SELVANE_SANITIZE OR SELVANE_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(SELVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SELVANE_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Coverage feedback for libFuzzer in all code; its main is linked into the
  # fuzz programs only.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
