# make run     install what the build needs, build, run the hosts on the examples
# make test    install what the tests need, build under the sanitizers, run all tests
#              (each libFuzzer target of <lib>/fuzz/ runs FUZZ_SECONDS beside them)
# make bench   install what the benchmarks need, build optimised, run them (not CI)
# make install build and install into PREFIX (hosts in bin/, libraries and
#              their data files in lib/)
#
# Variables: BUILD (build folder of run/install, default build), TEST_BUILD
# (of make test and its fuzz targets), GCC_BUILD (make test's build with the
# platform's g++: libraries, hosts, benchmarks), FUZZ_BUILD (of scripts/fuzz.sh run
# alone), FUZZ_SECONDS (seconds per fuzz target, default 5), JOBS
# (parallel jobs, default the number of processors), PREFIX (default
# /usr/local).

BUILD      ?= build
TEST_BUILD ?= build-test
GCC_BUILD  ?= build-gcc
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

# One tree serves the tests and the fuzz targets: clang under the sanitizers,
# with the fuzzers' coverage, so that every object is compiled once. Beside
# it, from the start, g++ builds the libraries, hosts and benchmarks as make
# run and make bench do, at a lower priority: it takes the processors the
# clang build and the tests leave idle. The fuzz targets run (JOBS at a
# time) beside the test suite; each writes only in its own files of the
# tree's fuzz/ folder. Either compiler's warning fails the build.
test: setup
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g" \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPLC_SANITIZE=ON -DPLC_FUZZ=ON \
	  -DPLC_WERROR=ON
	@rm -f $(TEST_BUILD)/fuzz.status $(TEST_BUILD)/gcc.status
	( { cmake -S . -B $(GCC_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc \
	      -DCMAKE_CXX_COMPILER=g++ -DPLC_TESTS=OFF -DPLC_BENCH=ON -DPLC_WERROR=ON && \
	    nice cmake --build $(GCC_BUILD) -j$(JOBS); } > $(TEST_BUILD)/gcc.out 2>&1; \
	    echo $$? > $(TEST_BUILD)/gcc.status ) & \
	cmake --build $(TEST_BUILD) -j$(JOBS) || { wait; exit 1; }; \
	( FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash scripts/fuzz.sh $(TEST_BUILD) \
	    > $(TEST_BUILD)/fuzz.out 2>&1; echo $$? > $(TEST_BUILD)/fuzz.status ) & \
	cd $(TEST_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS); tests=$$?; wait; \
	cat fuzz.out; test "$$(cat gcc.status 2>/dev/null)" = 0 || { cat gcc.out; false; } && \
	test "$$(cat fuzz.status 2>/dev/null)" = 0 && test $$tests = 0

bench:
	@bash scripts/setup.sh bench
	@if [ -f scripts/bench.sh ]; then bash scripts/bench.sh; else echo "no benchmarks yet"; fi

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(GCC_BUILD) $(FUZZ_BUILD) $(FUZZ_BUILD).*.log $(TEST_BUILD).*.log
