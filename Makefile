# Thin wrapper over CMake presets. `make demo` plays the showcase, `make test` runs the suite.
JOBS ?= 2
DEMO_ARGS ?=

.PHONY: demo test deps release asan bench clean

deps:
	@scripts/install-deps.sh

release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

# Texture shader files are read from disk beside a package, not from inside it: they ship next to it.
build/demo.dat: release $(shell find examples/showcase -type f 2>/dev/null)
	@build/release/tools/demopack/demopack create build/demo.dat examples/showcase --lzma
	@mkdir -p build/fx && cp examples/showcase/fx/rings.fx build/fx/

demo: build/demo.dat
	@scripts/play-demo.sh build/demo.dat $(DEMO_ARGS)

test: release asan
	@ctest --preset release
	@ctest --preset asan

bench: release
	@scripts/run-benchmarks.sh

clean:
	rm -rf build
