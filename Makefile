# The two commands of the README:
#   make run   installs what is missing, builds and starts Selvane
#   make test  installs what is missing, builds and runs every test (headless)
#   make package  builds the Debian package build/selvane_<version>_<arch>.deb
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# WERROR=ON turns warnings in Selvane's own code into errors (CI builds so).
WERROR ?= OFF

.PHONY: run test build deps bench package fuzz test-asan

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSELVANE_WERROR=$(WERROR)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/selvane

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	for b in $(BUILD_DIR)/bench/bench_*; do $$b; done

package: build
	cd $(BUILD_DIR) && cpack -G DEB

# Fuzzing and the sanitizer build, each in its own build folder.
#   make fuzz       builds the libFuzzer targets (clang) and runs each for
#                   FUZZ_SECONDS; fails on a crash or a hang, whose input goes
#                   into tests/fuzz/corpus/<target> for the test run to replay
#   make test-asan  the whole test suite built and run under ASan and UBSan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
ASAN_DIR ?= build-asan
ASAN_JOBS ?= $(JOBS)
SANITIZER_OPTIONS = ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSELVANE_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_rtf fuzz_definition fuzz_datetime fuzz_rule \
		fuzz_exchange fuzz_csv fuzz_ical
	./scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

test-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSELVANE_SANITIZE=ON \
		-DSELVANE_WERROR=$(WERROR)
	$(SANITIZER_OPTIONS) cmake --build $(ASAN_DIR) -j $(ASAN_JOBS)
	cd $(ASAN_DIR) && $(SANITIZER_OPTIONS) QT_QPA_PLATFORM=offscreen \
		ctest --output-on-failure -j $(ASAN_JOBS)
