# make run   install what is needed, build, run the hosts on the examples
# make test  install what is needed, build under the sanitizers, run all tests
#            (each libFuzzer target of <lib>/fuzz/ runs FUZZ_SECONDS first)
# make bench build optimised and run the benchmarks (not part of CI)

BUILD      ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 5
JOBS       ?= $(shell nproc)

.PHONY: run test setup build bench clean

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPLC_TESTS=OFF
	cmake --build $(BUILD) -j$(JOBS)

run: build
	bash scripts/run-examples.sh $(BUILD)

test: setup
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g" -DPLC_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j$(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash scripts/fuzz.sh $(FUZZ_BUILD)
	cd $(TEST_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS)

bench: setup
	@if [ -x scripts/bench.sh ]; then bash scripts/bench.sh; else echo "no benchmarks yet"; fi

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(FUZZ_BUILD).*.log
