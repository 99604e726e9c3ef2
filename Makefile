# The two commands of the README: `make run` and `make test`. Both install
# what is missing (Debian packages), configure with CMake + Ninja and build:
# `make run` only what tools/run.sh runs, `make test` everything. Compiler
# warnings are errors here (WERROR=OFF turns that off); both share one
# build directory with the same flags, so neither rebuilds the other's work.

BUILD      ?= build
JOBS       ?= $(shell nproc)
PACKAGES   := cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev \
              libcjson-dev libboost-dev libssl-dev pkg-config
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_SECONDS ?= 20
WERROR     ?= ON
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test run sanitize tsan bench fuzz clean

all: build

# apt-get update runs once, and only when something is missing.
deps:
	@missing=""; for p in $(PACKAGES) $(EXTRA_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DQV_WERROR=$(WERROR) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target runnable
	./tools/run.sh $(BUILD)

# The same tests under AddressSanitizer + UndefinedBehaviorSanitizer, then
# under ThreadSanitizer (warnings stay warnings there: these builds look for
# faults at run time).
sanitize:
	$(MAKE) test BUILD=build-asan WERROR=OFF CMAKE_ARGS="-DQV_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug"

tsan:
	$(MAKE) test BUILD=build-tsan WERROR=OFF CMAKE_ARGS="-DQV_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug"

bench: build
	@for b in $$(find $(BUILD)/bench -maxdepth 2 -type f -executable -name 'bench_*'); do echo "== $$b"; $$b; done

# libFuzzer targets (clang, ASan + UBSan), each run for FUZZ_SECONDS under a
# memory limit, from its committed seeds (fuzz/<name>/corpus) and with its
# dictionary (fuzz/<name>/<name>.dict) when it has one. New inputs go to
# build-fuzz/corpus/<target>. FUZZ_TARGETS picks targets by name (fuzz_ini
# fuzz_records ...); empty runs them all. An input that runs longer than
# -timeout seconds is a hang and fails the run (libFuzzer's own limit is 20
# minutes); the slowest input any target has kept takes about 0.15 s.
FUZZ_TARGETS ?=
FUZZ_FLAGS := -rss_limit_mb=512 -malloc_limit_mb=64 -timeout=10
fuzz:
	$(MAKE) configure BUILD=build-fuzz WERROR=OFF EXTRA_PACKAGES="$(FUZZ_PACKAGES)" \
	  CMAKE_ARGS="-DQV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@set -e; for f in $$(find build-fuzz/fuzz -maxdepth 2 -type f -executable -name 'fuzz_*' | sort); do \
	  n=$$(basename $$f); \
	  if [ -n "$(FUZZ_TARGETS)" ] && ! echo " $(FUZZ_TARGETS) " | grep -q " $$n "; then continue; fi; \
	  echo "== $$n"; mkdir -p build-fuzz/corpus/$$n; d=fuzz/$${n#fuzz_}; \
	  seeds=""; [ -d $$d/corpus ] && seeds=$$d/corpus; \
	  dict=""; [ -f $$d/$${n#fuzz_}.dict ] && dict=-dict=$$d/$${n#fuzz_}.dict; \
	  $$f -max_total_time=$(FUZZ_SECONDS) $(FUZZ_FLAGS) $$dict build-fuzz/corpus/$$n $$seeds > build-fuzz/$$n.log 2>&1 \
	    || { tail -n 30 build-fuzz/$$n.log; exit 1; }; \
	  grep -E '^#[0-9]+[[:space:]]+DONE' build-fuzz/$$n.log | tail -n 1; done

clean:
	rm -rf build build-asan build-tsan build-fuzz
