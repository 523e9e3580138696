# make run     install what the build needs, build, run the hosts on the examples
# make test    install what the tests need, build under the sanitizers, run all tests
#              (each libFuzzer target of <lib>/fuzz/ runs FUZZ_SECONDS first)
# make bench   install what the benchmarks need, build optimised, run them (not CI)
# make install build and install into PREFIX (hosts in bin/, libraries and
#              their data files in lib/)
#
# Variables: BUILD (build folder of run/install, default build), TEST_BUILD,
# FUZZ_BUILD, FUZZ_SECONDS (seconds per fuzz target, default 5), JOBS
# (parallel jobs, default the number of processors), PREFIX (default
# /usr/local).

BUILD      ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 5
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

.PHONY: run test setup build bench install clean

setup:
	@bash scripts/setup.sh test

build:
	@bash scripts/setup.sh run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPLC_TESTS=OFF
	cmake --build $(BUILD) -j$(JOBS)

run: build
	bash scripts/run-examples.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

test: setup
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g" -DPLC_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j$(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash scripts/fuzz.sh $(FUZZ_BUILD)
	cd $(TEST_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS)

bench:
	@bash scripts/setup.sh bench
	@if [ -f scripts/bench.sh ]; then bash scripts/bench.sh; else echo "no benchmarks yet"; fi

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(FUZZ_BUILD).*.log
