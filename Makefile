# Front door of the project: every target installs what it needs first (fast when present).
.PHONY: deps configure build run test sanitize tsan bench soak fuzz report web serve-web web-test clean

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

# Sanitizer runs. Any report fails the test that caused it (UBSan does not recover; stacks printed).
SANITIZER_ENV = UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
# Tests that open an OpenGL context: Mesa's llvmpipe driver leaks blocks held by its JIT code,
# which LeakSanitizer cannot attribute (or suppress) once the driver is unloaded. They run with
# every AddressSanitizer check except the leak check (the windowed app test too: it runs the
# game in an X window).
SANITIZE_NOLEAK_TESTS ?= ^((GlRendererTest|RenderSystemTest|WindowedRunnerRun|ScreenshotSmokeTest)\.|app\.WindowedPlayUnderXvfb$$)
# Extra ctest arguments for `make sanitize`, e.g. SANITIZE_CTEST_ARGS='-L threads' for a subset.
SANITIZE_CTEST_ARGS ?=
# Hook for the soak run under the sanitizers: runs only once scripts/soak.sh exists.
SANITIZE_SOAK = if [ -f scripts/soak.sh ]; then echo "== sanitize: short soak (build-asan)"; \
	SOAK_BUILD_DIR=build-asan SOAK_SANITIZER=address $(SANITIZER_ENV) bash scripts/soak.sh --short; fi

sanitize: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@echo "== sanitize: tests under AddressSanitizer + UndefinedBehaviorSanitizer"
	@$(SANITIZER_ENV) ctest --preset asan -E '$(SANITIZE_NOLEAK_TESTS)' $(SANITIZE_CTEST_ARGS)
	@echo "== sanitize: OpenGL tests (leak check off)"
	@$(SANITIZER_ENV):detect_leaks=0 ctest --preset asan -R '$(SANITIZE_NOLEAK_TESTS)' $(SANITIZE_CTEST_ARGS) --no-tests=ignore
	@$(SANITIZE_SOAK)

tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@echo "== tsan: tests labelled threads under ThreadSanitizer"
	@TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan -L threads

# libFuzzer targets, FUZZ_SECONDS each, on copies of tests/fuzz/corpus/<target>.
FUZZ_SECONDS ?= 30
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS) --target fuzz_targets
	@bash scripts/fuzz.sh $(FUZZ_SECONDS) build-fuzz

# Release build, every benchmark with repetitions, one table against bench/targets.json.
BENCH_ARGS ?=
bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@python3 scripts/bench_report.py --build build-release $(BENCH_ARGS)

# Long headless runs of the whole app under injected faults, then the invariant check
# (scripts/soak.sh; SOAK_LEVELS=N plays longer, default 96 = every level twice).
soak: build
	@bash scripts/soak.sh

# A small simulated population (24 players, up to 8 levels a launch) and its report page.
REPORT_PLAYERS ?= 24
REPORT_LEVELS ?= 8
report: build
	@rm -rf build/report/population
	@/usr/bin/python3 tools/report/population.py --players $(REPORT_PLAYERS) --levels $(REPORT_LEVELS) \
		--jobs $(JOBS) --out build/report/population
	@/usr/bin/python3 tools/report/report.py build/report/population -o build/report/index.html \
		--pictures build/report/pictures

# The browser build in build-web/ (Emscripten; the third-party libraries are built once and kept
# in build-web/thirdparty). serve-web serves it on 127.0.0.1 with the development backend behind
# /api (it needs the desktop build's sinkhole-devserver); web-test plays it in headless Chromium.
WEB_PORT ?= 8080
web:
	@JOBS=$(if $(filter $(shell nproc),$(JOBS)),4,$(JOBS)) bash scripts/web/build.sh

serve-web: build
	@python3 scripts/web/serve.py --port $(WEB_PORT)

web-test: build web
	@python3 scripts/web/browser_test.py

clean:
	rm -rf build build-debug build-release build-asan build-tsan build-fuzz build-web
