# Newcomer commands: `make run` and `make test` (see README.md).
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 8

.PHONY: all deps build asan fuzz-build run test test-release test-asan test-fuzz bench screenshot package clean

all: build

deps:
	./scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

fuzz-build: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_targets

run: build
	./scripts/run-sample

test: test-release test-asan test-fuzz

test-release: build
	ctest --preset release -j $(JOBS)

test-asan: asan
	ctest --preset asan -j $(JOBS)

test-fuzz: fuzz-build
	./scripts/run-fuzz $(FUZZ_SECONDS)

bench: build
	./bench/run

screenshot: build
	./scripts/screenshot

# build/package/tapestra_VERSION_ARCH.deb, from a release build with Debian's hardening flags.
package:
	./scripts/install-deps --package
	cmake --preset package
	cmake --build --preset package -j $(JOBS)
	cmake --build --preset package --target package

clean:
	rm -rf build
