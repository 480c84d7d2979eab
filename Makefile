# A thin front on the CMake presets. Every goal first installs the Debian packages that are missing.

JOBS ?= $(shell nproc)
FORMATTED = $(shell find $(wildcard sources host tests benchmarks tools) -name '*.h' -o -name '*.inl' -o -name '*.cpp' -o -name '*.c')

.PHONY: all run test sanitize bench format check packages clean

all: build-release

# Without a display, a picture of the sample is rendered on a virtual one instead.
run: all build/sample/sample.qzg
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		build/bin/tevoran view build/sample/sample.qzg; \
	else \
		xvfb-run -a build/bin/tevoran view build/sample/sample.qzg --picture build/sample.png && \
		echo "There is no display: the picture of the sample is $(CURDIR)/build/sample.png"; \
	fi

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
