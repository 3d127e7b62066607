# Front door of the project: every target installs what it needs first (fast when present).
.PHONY: deps configure build run test sanitize tsan bench soak fuzz clean

JOBS ?= $(shell nproc)
RUN_ARGS ?=

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

# Windowed where a display exists, otherwise a headless autoplay run.
run: build
	@bash scripts/run.sh $(RUN_ARGS)

test: build
	@ctest --preset default

sanitize: deps
	@cmake --preset asan >/dev/null && cmake --build --preset asan -j $(JOBS) && ctest --preset asan

tsan: deps
	@cmake --preset tsan >/dev/null && cmake --build --preset tsan -j $(JOBS) && ctest --preset tsan -L threads

clean:
	rm -rf build build-debug build-release build-asan build-tsan build-fuzz
