# Two commands for a fresh machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RUNDIR ?= run

BUILD_PACKAGES := cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev liberfa-dev libical-dev
TEST_PACKAGES := tmux faketime locales groff-base man-db radicale vdirsyncer python3-icalendar
FUZZ_PACKAGES := clang libclang-rt-14-dev
SCREENSHOT_PACKAGES := xvfb xterm x11-apps x11-utils netpbm fonts-ipafont-gothic fonts-dejavu-core tmux faketime

.PHONY: all build run install uninstall test test-asan fuzz fuzz-long bench screenshots deps test-deps clean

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
# Only the two programs are built. The program ends with status 1 on every way out, so that
# status is a normal end here; any other is passed on.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target yoteika evtadd
	@if [ ! -d $(RUNDIR) ]; then cp -r examples/sample $(RUNDIR); echo "Created $(RUNDIR)/ from examples/sample/"; fi
	@cd $(RUNDIR) && { $(abspath $(BUILD))/yoteika; status=$$?; [ $$status -eq 1 ] || exit $$status; }

# Pictures of the main screen, the weekly view and the calendar board in a real terminal (xterm
# on a virtual display), written to docs/screenshots/. Not part of `make test`.
screenshots: deps $(BUILD)/CMakeCache.txt
	$(call ensure_packages,$(SCREENSHOT_PACKAGES))
	cmake --build $(BUILD) -j$(JOBS) --target yoteika
	sh tools/screenshots/make_screenshots.sh . $(BUILD)

# Installs under PREFIX (default /usr/local); DESTDIR is honoured. Uninstall removes what the
# last install from this build directory wrote.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	@manifest=$(BUILD)/install_manifest.txt; \
	if [ ! -f $$manifest ]; then echo "Nothing installed from $(BUILD)."; exit 0; fi; \
	while IFS= read -r file || [ -n "$$file" ]; do \
	  case "$$file" in "$(DESTDIR)"*) ;; *) file="$(DESTDIR)$$file";; esac; \
	  rm -f "$$file" && echo "Removed $$file"; \
	done < $$manifest; \
	rmdir "$(DESTDIR)$(PREFIX)/share/yoteika" 2>/dev/null; rm -f $$manifest; true

test: test-deps build
	sh tests/reference/fetch_holiday_jp.sh $(BUILD)/reference || echo "holiday reference not fetched: its test will fail"
	sh tests/reference/fetch_astronomy_engine.sh $(BUILD)/reference || echo "ephemeris reference not fetched: its test will fail"
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300

# Sanitizer reports go to files, so that a report from a binary an end-to-end test runs in tmux
# or through a pipe is never lost in its screen; any report fails the run. The ASan link-order
# check is off because faketime preloads its library ahead of the ASan runtime.
SANITIZER_REPORTS := $(CURDIR)/build-asan/sanitizer-reports
SANITIZER_ENV := \
  ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:exitcode=86:log_path=$(SANITIZER_REPORTS)/asan \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86:log_path=$(SANITIZER_REPORTS)/ubsan

test-asan: test-deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DYOTEIKA_SANITIZE=ON
	cmake --build build-asan -j$(JOBS)
	sh tests/reference/fetch_holiday_jp.sh build-asan/reference || echo "holiday reference not fetched: its test will fail"
	sh tests/reference/fetch_astronomy_engine.sh build-asan/reference || echo "ephemeris reference not fetched: its test will fail"
	@rm -rf $(SANITIZER_REPORTS) && mkdir -p $(SANITIZER_REPORTS)
	@cd build-asan && $(SANITIZER_ENV) ctest --output-on-failure -j$(JOBS) --timeout 600; status=$$?; \
	if [ -n "$$(ls -A $(SANITIZER_REPORTS))" ]; then \
	  echo "Sanitizer reports:"; cat $(SANITIZER_REPORTS)/*; exit 1; fi; \
	exit $$status

# Fuzzing: one libFuzzer target per untrusted input (fuzz/*.cpp), built with clang, ASan and
# UBSan in build-fuzz. Each runs SECONDS seconds from the seeds in fuzz/corpus/<target>/; what
# it finds is kept in build-fuzz/corpus/<target>/ and a failing input in build-fuzz/findings/.
SECONDS ?= 10
FUZZ_BUILD := $(CURDIR)/build-fuzz
FUZZ_TARGETS := $(sort $(notdir $(basename $(wildcard fuzz/*.cpp))))

fuzz: deps
	$(call ensure_packages,$(FUZZ_PACKAGES))
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DYOTEIKA_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target yoteika_fuzz
	@failed=""; summary=""; \
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/findings/$$t $(FUZZ_BUILD)/logs; \
	  dict=""; [ -f fuzz/dict/$$t.dict ] && dict="-dict=$(CURDIR)/fuzz/dict/$$t.dict"; \
	  echo "== $$t ($(SECONDS) s)"; \
	  $(FUZZ_BUILD)/$$t -max_total_time=$(SECONDS) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/findings/$$t/ $$dict $(FUZZ_BUILD)/corpus/$$t $(CURDIR)/fuzz/corpus/$$t \
	    > $(FUZZ_BUILD)/logs/$$t.log 2>&1; status=$$?; \
	  runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' $(FUZZ_BUILD)/logs/$$t.log); \
	  if [ $$status -ne 0 ]; then failed="$$failed $$t"; result="FINDING (see $(FUZZ_BUILD)/logs/$$t.log)"; \
	    tail -40 $(FUZZ_BUILD)/logs/$$t.log; else result="ok"; fi; \
	  summary="$$summary$$(printf '%-22s %12s executions  %s' $$t "$${runs:-?}" "$$result")\n"; \
	done; \
	printf '\nFuzzing summary ($(SECONDS) s per target):\n%b' "$$summary"; \
	if [ -n "$$failed" ]; then echo "Findings in:$$failed"; exit 1; fi

# A long fuzzing run, not part of CI: every target until it has made FUZZ_RUNS executions
# (10 million by default), FUZZ_PARALLEL targets at a time, from the seeds and the corpus the
# earlier runs kept. The summary gives the executions of each target.
FUZZ_RUNS ?= 10000000
FUZZ_PARALLEL ?= 3

fuzz-long: deps
	$(call ensure_packages,$(FUZZ_PACKAGES))
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DYOTEIKA_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target yoteika_fuzz
	@mkdir -p $(FUZZ_BUILD)/logs
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(FUZZ_PARALLEL) -I{} sh -c '\
	  t={}; mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/findings/$$t; \
	  dict=""; [ -f fuzz/dict/$$t.dict ] && dict="-dict=$(CURDIR)/fuzz/dict/$$t.dict"; \
	  echo "== $$t ($(FUZZ_RUNS) executions)"; \
	  $(FUZZ_BUILD)/$$t -runs=$(FUZZ_RUNS) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/findings/$$t/ $$dict $(FUZZ_BUILD)/corpus/$$t $(CURDIR)/fuzz/corpus/$$t \
	    > $(FUZZ_BUILD)/logs/$$t.long.log 2>&1; echo $$? > $(FUZZ_BUILD)/logs/$$t.long.status'
	@failed=""; printf '\nLong fuzzing summary ($(FUZZ_RUNS) executions per target):\n'; \
	for t in $(FUZZ_TARGETS); do \
	  runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' $(FUZZ_BUILD)/logs/$$t.long.log); \
	  secs=$$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' $(FUZZ_BUILD)/logs/$$t.long.log); \
	  if [ "$$(cat $(FUZZ_BUILD)/logs/$$t.long.status)" != 0 ]; then failed="$$failed $$t"; \
	    result="FINDING (see $(FUZZ_BUILD)/logs/$$t.long.log)"; else result="ok"; fi; \
	  printf '%-22s %12s executions %8s s  %s\n' $$t "$${runs:-?}" "$${secs:-?}" "$$result"; \
	done; \
	if [ -n "$$failed" ]; then echo "Findings in:$$failed"; exit 1; fi

# Benchmarks in an optimized build of their own: the program and yoteika_bench, which writes the
# data sets and prints one table (BENCH_ARGS=--quick for a short run). Not part of `make test`;
# without Google Benchmark it says so, and a missed budget is shown in the table, never an error.
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target yoteika
	@if cmake --build $(BENCH_BUILD) -j$(JOBS) --target yoteika_bench; then \
	  $(BENCH_BUILD)/yoteika_bench $(BENCH_ARGS); \
	else echo "yoteika_bench was not built (is libbenchmark-dev installed?): no benchmarks to run"; fi

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench
