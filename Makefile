# Lockwren: make run | make test | make build | make package | make install | make bench | make fuzz
SHELL := /bin/bash
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),-DLOCKWREN_WERROR=ON,)
CONFIGURE := cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)

.PHONY: deps build run test package install bench fuzz clean

deps:
	@scripts/install-deps.sh

build: deps
	@$(CONFIGURE) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

run: build
	scripts/run.sh $(BUILD)/lockwren

# Every test: C++ units (also under ASan + UBSan), interface units and type check, end-to-end.
test: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DLOCKWREN_UNITS_ONLY=ON -DLOCKWREN_SANITIZE=ON $(WERROR) >/dev/null
	cmake --build $(ASAN_BUILD) -j$(JOBS) --target lockwren_unit_tests
	@$(CONFIGURE) -DLOCKWREN_SANITIZED_UNITS=$(abspath $(ASAN_BUILD))/tests/cpp/lockwren_unit_tests >/dev/null
	cmake --build $(BUILD) -j$(JOBS)
	scripts/ctest.sh $(BUILD)

# The Debian package, $(BUILD)/lockwren_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

# The same files as the package. Honours DESTDIR and PREFIX or CMAKE_INSTALL_PREFIX (default
# /usr/local).
PREFIX ?= $(CMAKE_INSTALL_PREFIX)
install: build
	cmake --install $(BUILD) --strip $(if $(PREFIX),--prefix $(PREFIX),)

bench: build
	scripts/bench.sh $(BUILD)

fuzz: deps
	scripts/fuzz.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
