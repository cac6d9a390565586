# Two commands matter: `make run` and `make test`. Everything they need is installed on first use.
BUILD_RELEASE := build/release
BUILD_ASAN    := build/asan
BUILD_BENCH   := build/bench
BUILD_FUZZ    := build/fuzz
JOBS          ?= $(shell nproc)
ARGS          ?=
FUZZ_SECONDS  ?= 30
# The engine's fuzz targets start from the real test files (read there, never copied).
FIXTURES      := $(abspath $(CURDIR)/../shared/fixtures)

.PHONY: all deps build run test package bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNEL_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_RELEASE) -j$(JOBS) --target tarnel tarnel-layer tarnel-remote

# Without a display the player runs under Xvfb, or offscreen when Xvfb is missing.
run: build
	@bash scripts/run-player.sh $(BUILD_RELEASE)/bin/tarnel $(ARGS)

test: deps
	@cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNEL_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_ASAN) -j$(JOBS)
	@cd $(BUILD_ASAN) && env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
	    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j$(JOBS)

# The Debian package of the optimised build: build/release/tarnel_<version>_<arch>.deb.
package: build
	@cmake --build $(BUILD_RELEASE) -j$(JOBS) --target package

bench: deps
	@cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNEL_TESTS=OFF -DTARNEL_BENCH=ON >/dev/null
	@cmake --build $(BUILD_BENCH) -j$(JOBS) --target benchmarks
	@for b in $(BUILD_BENCH)/bin/*_bench; do echo "== $$b"; $$b; done

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTARNEL_TESTS=OFF -DTARNEL_FUZZ=ON >/dev/null
	@cmake --build $(BUILD_FUZZ) -j$(JOBS) --target fuzzers
	@for f in $(BUILD_FUZZ)/bin/*_fuzz; do echo "== $$f"; mkdir -p $(BUILD_FUZZ)/corpus/$$(basename $$f); \
	    case $$(basename $$f) in layer_ffmpeg_open_fuzz) seeds=$(FIXTURES)/sampled;; \
	        layer_module_fuzz) seeds=$(FIXTURES)/modules;; layer_midi_file_fuzz) seeds=$(FIXTURES)/midi;; \
	        *) seeds=;; esac; [ -d "$$seeds" ] || seeds=; \
	    $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 -malloc_limit_mb=4096 $(BUILD_FUZZ)/corpus/$$(basename $$f) $$seeds || exit 1; done

clean:
	rm -rf build
