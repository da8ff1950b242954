# The two set-up commands: `make run` and `make test`. See README.md.
JOBS      ?= $(shell nproc)
RELEASE   := build/release
CHECKED   := build/asan
BENCH     := build/bench
THREADS   := build/tsan
ARGS      ?=

# Compiler-cache entries name our files relative to the checkout, so a fresh
# checkout in another folder (CI's) reuses what was compiled here.
export CCACHE_BASEDIR := $(CURDIR)
# Debug builds would otherwise hash the build folder's absolute path, so that
# no two checkouts ever share an entry.
export CCACHE_NOHASHDIR := 1

.PHONY: run vesk build test tsan deps test-deps fuzz bench format format-check clean

deps:
	@scripts/install-deps.sh

test-deps:
	@scripts/install-deps.sh --test

build: deps
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEK_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

# Starts the windowed program when it is built, else the console program.
run: build
	@if [ -x $(RELEASE)/gui/OrvekISO ]; then exec $(RELEASE)/gui/OrvekISO $(ARGS); \
	elif [ -x $(RELEASE)/console/vesk ]; then exec $(RELEASE)/console/vesk $(ARGS); \
	else echo "No program is built yet."; fi

vesk: build
	@$(RELEASE)/console/vesk $(ARGS)

test: test-deps
	@cmake -S . -B $(CHECKED) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEK_SANITIZE=ON >/dev/null
	@cmake --build $(CHECKED) -j $(JOBS)
	@cd $(CHECKED) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --no-tests=error --output-on-failure -j $(JOBS) --timeout 600

# The tests labelled `thread` under ThreadSanitizer; only they are built.
# die_after_fork=0: the drag tests under a real X server start helper
# programs from a test process that already runs Qt's X threads, and the
# checker would end the forked child before it runs the program.
tsan: test-deps
	@cmake -S . -B $(THREADS) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEK_TSAN=ON >/dev/null
	@cmake --build $(THREADS) -j $(JOBS) --target orvek_thread_tests
	@cd $(THREADS) && TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --no-tests=error --output-on-failure -j $(JOBS) --timeout 600 -L thread

# Peer comparisons of listing and building large images (bench/*.sh).
bench: test-deps
	@cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEK_TESTS=OFF -DORVEK_BENCH=ON >/dev/null
	@cmake --build $(BENCH) -j $(JOBS)
	@ORVEK_BUILD=$(BENCH) bench/read_disc.sh
	@ORVEK_BUILD=$(BENCH) bench/list_images.sh
	@ORVEK_BUILD=$(BENCH) LIST_FILES=1000000 RUNS=5 bench/list_images.sh
	@ORVEK_BUILD=$(BENCH) bench/build_image.sh
	@ORVEK_BUILD=$(BENCH) bench/extract_images.sh
	@ORVEK_BUILD=$(BENCH) bench/fat_save.sh
	@ORVEK_BUILD=$(BENCH) bench/dvd_video_build.sh
	@ORVEK_BUILD=$(BENCH) bench/gui_open.sh
	@ORVEK_BUILD=$(BENCH) bench/mpeg_scan.sh
	@ORVEK_BUILD=$(BENCH) bench/audio_compare.sh
	@ORVEK_BUILD=$(BENCH) bench/mbi_menu.sh
	@ORVEK_BUILD=$(BENCH) bench/burn_cache.sh
	@$(BENCH)/bench/orvek-sector-bench

# Runs each libFuzzer target for FUZZ_SECONDS with ASan and UBSan (clang).
FUZZ_SECONDS ?= 300
fuzz: test-deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) tests/fuzz/run_fuzzers.sh build/fuzz

# Every C++ source file of the tree, laid out by .clang-format.
FORMAT  := clang-format-14
SOURCES := find . \( -path ./build -o -path ./.git \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0

format: test-deps
	@$(SOURCES) | xargs -0 -P $(JOBS) -n 40 $(FORMAT) -i

# Fails naming each file whose layout differs from `make format`'s.
format-check: test-deps
	@$(SOURCES) | xargs -0 -P $(JOBS) -n 40 $(FORMAT) --dry-run -Werror

clean:
	rm -rf build
