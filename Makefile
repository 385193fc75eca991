# Two commands for a fresh machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RUNDIR ?= run

BUILD_PACKAGES := cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev
TEST_PACKAGES := tmux faketime

.PHONY: all build run test test-asan bench deps test-deps clean

all: build

# Installs missing Debian packages when we are root or may use sudo; otherwise says how.
define ensure_packages
	@missing=""; for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  elif sudo -n true 2>/dev/null; then sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else echo "Missing packages. Install them with:"; echo "  sudo apt-get install$$missing"; exit 1; fi; \
	fi
endef

deps:
	$(call ensure_packages,$(BUILD_PACKAGES))

test-deps: deps
	$(call ensure_packages,$(TEST_PACKAGES))

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# The sample directory is copied once; from then on the working copy keeps the user's entries.
run: build
	@if [ ! -d $(RUNDIR) ]; then cp -r examples/sample $(RUNDIR); echo "Created $(RUNDIR)/ from examples/sample/"; fi
	cd $(RUNDIR) && ../$(BUILD)/yoteika

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300

test-asan: test-deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DYOTEIKA_SANITIZE=ON
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ctest --output-on-failure -j$(JOBS) --timeout 600

bench: build
	@if [ -x $(BUILD)/yoteika_bench ]; then $(BUILD)/yoteika_bench; else echo "no benchmarks built"; fi

clean:
	rm -rf $(BUILD) build-asan
