# Wrappers a newcomer runs on a fresh Debian machine. Each target installs what is
# missing first, so `make demo` and `make test` work on a clean clone.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs in `make fuzz`; FUZZ_TARGETS names some of them (default all).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

.PHONY: deps build build-asan build-tsan build-fuzz demo check test lint format tsan fuzz bench package install clean

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDRAVIX_SANITIZE=ON > /dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The fuzz targets as libFuzzer programs, built with clang (see fuzz/CMakeLists.txt).
build-fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DDRAVIX_FUZZ=ON -DDRAVIX_TESTS=OFF > /dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target dravix_fuzzers

# ThreadSanitizer: the platform and messenger tests (threads, sockets, the loopback server).
build-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIX_TSAN=ON > /dev/null
	cmake --build $(TSAN_BUILD) -j $(JOBS)

# Runs the ThreadSanitizer build's tests. Every report is written to a file in TSAN_REPORTS, also
# the reports of the programs the tests start (zedozov, the loopback server), whose exit status
# not every test reads; any report fails the run and is printed.
TSAN_REPORTS = $(abspath $(TSAN_BUILD))/tsan-reports
define run_tsan
	@rm -rf $(TSAN_REPORTS) && mkdir -p $(TSAN_REPORTS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 log_path=$(TSAN_REPORTS)/report" \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS); status=$$?; \
	  if [ -n "$$(ls -A $(TSAN_REPORTS))" ]; then cat $(TSAN_REPORTS)/*; echo "ThreadSanitizer reported the above"; exit 1; fi; \
	  exit $$status
endef

tsan: build-tsan
	$(run_tsan)

demo: build
	@scripts/run-demo $(BUILD)

# The fast loop after each change: the plain build and every test but the slow ones (the
# end-to-end message rows and the fault modes, which wait out the session's real timings).
check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE slow

# The fuzz targets run once over their corpus (regressions only) with the tests.
test: build build-asan build-tsan build-fuzz
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	$(run_tsan)
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)

# The layout of every C++ file (.clang-format) and the checks of .clang-tidy over src/, with the
# plain build's compile commands; `make format` rewrites the layout.
lint: build
	@scripts/run-lint $(BUILD)

format: deps
	@scripts/run-lint --fix

# Fuzzes every target (or those of FUZZ_TARGETS) for FUZZ_SECONDS each, one after the other.
fuzz: build-fuzz
	scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVIX_BENCH=ON -DDRAVIX_TESTS=OFF > /dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@scripts/run-bench $(BENCH_BUILD)

# The Debian package of what `make install` installs, written to $(BUILD)/package/.
package: build
	cd $(BUILD) && cpack -G DEB

# zedozov, the libraries, the headers and the CMake and pkg-config files, under $(PREFIX).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
