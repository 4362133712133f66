# Front door: `make run` plays, `make test` builds and passes every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: run test bench fmt deps configure build test-long test-asan test-tsan fuzz

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/dicecourt

test: build
	scripts/with-postgres scripts/with-redis ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE long

# The runs that take minutes (label "long"): a whole journey in the window, say.
test-long: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L long

# The same tests under the address and undefined-behaviour sanitizers.
test-asan:
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp $(MAKE) test BUILD=build-asan CMAKE_ARGS=-DDC_SANITIZE=ON

# The same tests under the thread sanitizer (data races, lock order). Neither sanitizer run is
# part of `make test`: each takes a build of its own.
test-tsan:
	TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan.supp halt_on_error=1 second_deadlock_stack=1" $(MAKE) test BUILD=build-tsan CMAKE_ARGS=-DDC_TSAN=ON

bench: build
	scripts/run-benchmarks $(BUILD)

fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DDC_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $$(cat build-fuzz/fuzzers.txt)
	scripts/run-fuzzers build-fuzz

fmt:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i
