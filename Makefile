# Entry points: `make run` starts the app, `make test` runs every test suite.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build ui-build bindings run test test-native test-ui test-e2e fuzz bench format clean

all: build

deps:
	@tools/deps.sh

# The native build embeds the UI's build output, so the UI is built first when it exists.
ui-build: deps
	@if [ -f ui/package.json ]; then cd ui && npm run --silent build; fi

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUORLA_WERROR=ON $(CMAKE_FLAGS) >/dev/null

build: ui-build configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The pages' typed client is generated from the native command table; a test fails when the
# committed file differs from the generator's output.
bindings: configure
	@cmake --build $(BUILD_DIR) --target quorla-bindgen
	@$(BUILD_DIR)/quorla-bindgen ui/shared/bindings.ts

run: build
	@if [ -x $(BUILD_DIR)/quorla-desktop ]; then exec $(BUILD_DIR)/quorla-desktop; \
	else echo "The application window is not built yet: nothing to run." >&2; exit 1; fi

test: build test-native test-ui test-e2e

test-native: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-ui: deps
	@if [ -f ui/package.json ]; then cd ui && npm run --silent test; fi

test-e2e: build
	@if [ -x tests/e2e/run.sh ]; then tests/e2e/run.sh $(BUILD_DIR); fi

# Fuzz targets need clang's libFuzzer and sanitizers: a separate build tree, not part of `make test`.
# FUZZ_SECONDS is each target's time, FUZZ_JOBS how many run at once.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
# clang 16 compiles libstdc++'s std::expected but still reports concepts as incomplete.
FUZZ_CXX_FLAGS ?= -U__cpp_concepts -D__cpp_concepts=202002L
fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
		-DCMAKE_CXX_FLAGS="$(FUZZ_CXX_FLAGS)" -DQUORLA_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@FUZZ_JOBS=$(FUZZ_JOBS) tools/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# Benchmarks: a Release tree of its own with the pages embedded (the window benchmarks need them).
# Every benchmark runs even when one fails; the run fails at the end, naming those that did.
BENCH_DIR ?= build-bench
bench: ui-build
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLA_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@tools/run-benchmarks.sh $(BENCH_DIR)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) build-fuzz $(BENCH_DIR)
