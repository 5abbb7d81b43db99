# Tintwell: `make run` builds a release and starts it, `make test` builds with the
# sanitizers and runs every test, `make bench` runs the benchmarks.
.PHONY: all install configure-test build-test test release run probe bench fuzz format format-check clean

JOBS ?= $(shell nproc)

all: test

install:
	@bash scripts/install-deps.sh

configure-test: install
	cmake --preset test

build-test: configure-test
	cmake --build --preset test -j $(JOBS)

test: build-test
	ctest --preset test -j $(JOBS)

release: install
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# make run ADDRESS=192.168.1.20 starts Tintwell on that printer; without an address, on the
# fake printer with a throwaway data folder.
run: release
	@bash scripts/watch-printer.sh "$(ADDRESS)"

# The command-line probe, on the printer at ADDRESS or on the fake printer.
probe: release
	@bash scripts/probe-printer.sh "$(ADDRESS)"

bench: release
	@set -e; for b in build/release/bench/*_bench; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; "$$b"; done

fuzz: install
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# Every C++ file that git knows, formatted in place (format-check only reports).
FORMAT_FILES = git ls-files -z '*.cpp' '*.hpp' '*.h' | grep -zv '/fixtures/'
format:
	@$(FORMAT_FILES) | xargs -0 clang-format -i

format-check:
	@$(FORMAT_FILES) | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf build
