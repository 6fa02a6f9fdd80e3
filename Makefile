# make run   - install what is missing, build, start Nconfig (the demo device is in the port list)
# make test  - install what is missing, build, run the whole test suite
# make asan  - the same tests under AddressSanitizer + UndefinedBehaviorSanitizer
# make bench - build and run the benchmarks
# make fuzz  - build the libFuzzer targets with clang (run them from build-fuzz/bin)
# make fuzz-session - build only the session fuzzer and run it FUZZ_SECONDS (60) on its seed corpus
# make package - build, then a Debian package (build/nconfig_VERSION_ARCH.deb)
# make install - build, then install (PREFIX=/usr/local unless given)

BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60

.PHONY: deps configure build run test asan bench fuzz fuzz-configure fuzz-session package install clean

deps:
	@bash tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNCONFIG_WERROR=ON $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/nconfig

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DNCONFIG_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

bench:
	$(MAKE) build BUILD=build-bench CMAKE_FLAGS="-DNCONFIG_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release"
	@for b in build-bench/bin/bench_*; do echo "== $$b"; $$b; done

fuzz-configure:
	@bash tools/install-deps.sh fuzz
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNCONFIG_WERROR=ON -DNCONFIG_BUILD_FUZZ=ON

fuzz: fuzz-configure
	cmake --build build-fuzz -j $(JOBS)

# The seeds stay as they are: what the run finds goes to a scratch folder.
fuzz-session: fuzz-configure
	cmake --build build-fuzz -j $(JOBS) --target fuzz_session
	@corpus=$$(mktemp -d) && status=0 && \
	  build-fuzz/bin/fuzz_session -max_total_time=$(FUZZ_SECONDS) -timeout=30 -print_final_stats=1 \
	    $$corpus fuzz/corpus-session || status=$$?; rm -rf $$corpus; exit $$status

package: build
	@bash tools/install-deps.sh package
	cd $(BUILD) && cpack -G DEB

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf build build-asan build-bench build-fuzz
