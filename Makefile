# Entry points: play, test, bench, build. Each one installs what is missing and configures its
# own build directory, so any of them works on a fresh clone.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Release build (runner, benchmarks, asset pack) and the sanitizer build the tests run in.
BUILD := build
SAN_BUILD := build-san
SAN_FLAGS := -g -O1
SAN_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 \
           UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# WERROR=ON: compiler warnings are errors (CI sets it; see .ci/run).
WERROR ?= OFF

define deps
	bash tools/install-deps.sh
endef

define release_build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DNAILSPA_WERROR=$(WERROR)
	cmake --build $(BUILD) -j$(JOBS)
endef

# Fuzzing: each harness of tests/fuzz for FUZZ_SECONDS, seeded from its corpus in the repository;
# new inputs collect in $(FUZZ_BUILD)/corpus/NAME, crashes in $(FUZZ_BUILD)/findings/NAME.
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS := script options settings particles picture

.PHONY: build play test test-native bench fuzz

build:
	$(deps)
	$(release_build)

play:
	$(deps)
	$(release_build)
	bash tools/play.sh $(BUILD)

define san_build
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DNAILSPA_SANITIZE=ON -DNAILSPA_WERROR=$(WERROR) \
	    -DCMAKE_CXX_FLAGS_DEBUG="$(SAN_FLAGS)" -DCMAKE_C_FLAGS_DEBUG="$(SAN_FLAGS)"
	cmake --build $(SAN_BUILD) -j$(JOBS)
endef
CTEST := $(SAN_ENV) ctest --output-on-failure --timeout 600 -j$(JOBS)

# The whole suite (what CI runs): the sanitizer build, the browser build, every test.
test:
	$(deps)
	$(san_build)
	$(MAKE) --no-print-directory web-build ASSET_BUILD=$(SAN_BUILD)
	$(web_test_modules)
	cd $(SAN_BUILD) && $(CTEST)

# The suite without the browser build, for a machine without emscripten or Chromium: every
# test but the browser build's (web.*).
test-native:
	bash tools/install-deps.sh native
	$(san_build)
	cd $(SAN_BUILD) && $(CTEST) -E '^web\.'

bench:
	$(deps)
	$(release_build)
	cmake --build $(BUILD) --target bench_frames
	$(BUILD)/nailspa_bench
	cmake --build $(BUILD) --target bench_memory

# The browser build: the C libraries for WebAssembly (built once from the Debian sources, then
# cached), the game with emscripten into $(WEB_BUILD), the page and its files into
# $(WEB_BUILD)/site. The asset pack comes from a native build ($(ASSET_BUILD)).
WEB_BUILD := build-web
ASSET_BUILD ?= $(BUILD)
WEB_PORT ?= 8080
# -O2 and up run acorn from Debian's node modules.
WEB_ENV := NODE_PATH=/usr/share/nodejs

# The browser tests' node modules, from the committed lockfile (puppeteer-core: no browser).
define web_test_modules
	cd tests/web && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
endef

.PHONY: web web-build web-serve web-figures
web:
	$(deps)
	$(MAKE) --no-print-directory web-build

web-build:
	cmake -S . -B $(ASSET_BUILD) -DNAILSPA_WERROR=$(WERROR) $(if $(filter $(ASSET_BUILD),$(BUILD)),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(ASSET_BUILD) -j$(JOBS) --target nailspa_assets
	prefix=$$(JOBS=$(JOBS) bash tools/web/libs.sh) && \
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DNAILSPA_TESTS=OFF -DNAILSPA_BENCH=OFF -DNAILSPA_WASM_PREFIX=$$prefix -DNAILSPA_WERROR=$(WERROR) \
	    -DCMAKE_CROSSCOMPILING_EMULATOR=$(CURDIR)/tools/web/node-emulator.sh
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j$(JOBS)
	bash tools/web/site.sh $(WEB_BUILD) $(ASSET_BUILD)/assets

# WEB_HOST=0.0.0.0 serves the local network too (a phone on the same network; see README).
WEB_HOST ?= 127.0.0.1
web-serve: web
	node tools/web/serve.mjs $(WEB_BUILD)/site --port $(WEB_PORT) --host $(WEB_HOST)

# The page's own figures in headless Chromium: main-thread work a frame and presented frames,
# scene by scene, WebGL2 and the software path, device pixel ratios 1 and 2.
web-figures: web
	$(web_test_modules)
	node tools/web/measure.mjs $(WEB_BUILD)/site

fuzz:
	bash tools/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DNAILSPA_SANITIZE=ON \
	    -DNAILSPA_FUZZ=ON -DNAILSPA_BENCH=OFF \
	    -DCMAKE_CXX_FLAGS_DEBUG="$(SAN_FLAGS)" -DCMAKE_C_FLAGS_DEBUG="$(SAN_FLAGS)"
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzzers
	@for f in $(FUZZERS); do \
	    mkdir -p $(FUZZ_BUILD)/corpus/$$f $(FUZZ_BUILD)/findings/$$f; \
	    echo "fuzz: $$f for $(FUZZ_SECONDS) s (log: $(FUZZ_BUILD)/fuzz_$$f.log)"; \
	    $(SAN_ENV) $(FUZZ_BUILD)/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	        -artifact_prefix=$(FUZZ_BUILD)/findings/$$f/ \
	        $(FUZZ_BUILD)/corpus/$$f tests/fuzz/corpus/$$f > $(FUZZ_BUILD)/fuzz_$$f.log 2>&1; \
	    grep -E "^(#[0-9]+ *DONE|stat::number_of_executed_units|SUMMARY|fuzz )" \
	        $(FUZZ_BUILD)/fuzz_$$f.log; \
	    test -z "$$(ls -A $(FUZZ_BUILD)/findings/$$f)" || { echo "fuzz: $$f found failing inputs:" \
	        $(FUZZ_BUILD)/findings/$$f/*; exit 1; }; \
	done
