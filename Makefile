# The two commands of the README:
#   make run   installs what is missing, builds and starts Selvane
#   make test  installs what is missing, builds and runs every test (headless)
#   make package  builds the Debian package build/selvane_<version>_<arch>.deb
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# WERROR=ON turns warnings in Selvane's own code into errors (CI builds so).
WERROR ?= OFF

.PHONY: run test build deps bench package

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
