# A thin front on the CMake presets. Every goal first installs the Debian packages that are missing.

JOBS ?= $(shell nproc)
FORMATTED = $(shell find $(wildcard sources host tests benchmarks tools) -name '*.h' -o -name '*.inl' -o -name '*.cpp' -o -name '*.c')

.PHONY: all run test sanitize bench format check packages clean

all: build-release

run: all build/sample/sample.qzg
	build/bin/tevoran view build/sample/sample.qzg

build/sample/sample.qzg: | all
	tools/make-sample build/sample.tif
	build/bin/tevoran convert build/sample.tif build/sample
	rm build/sample.tif

test: test-release

sanitize: test-sanitize

bench: all
	@for program in build/bin/bench_*; do tools/run-isolated --display $$program || exit; done

format: packages
	@clang-format -i $(FORMATTED)

check: packages
	@echo $(FORMATTED) | xargs -n 50 -P $(JOBS) clang-format --dry-run --Werror
	tools/check-layers

packages:
	@tools/install-packages

clean:
	rm -rf build

build-%: packages
	cmake --preset $* --log-level=WARNING
	cmake --build --preset $* --parallel $(JOBS)

test-%: build-%
	ctest --preset $* --parallel $(JOBS)
