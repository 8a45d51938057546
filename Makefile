# Entry points: play, test, bench, build. Each one installs what is missing and configures its
# own build directory, so any of them works on a fresh clone.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Release build (runner, benchmarks, asset pack) and the sanitizer build the tests run in.
BUILD := build
SAN_BUILD := build-san
SAN_FLAGS := -g -O1
SAN_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 \
           UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

define deps
	bash tools/install-deps.sh
endef

define release_build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)
endef

.PHONY: build play test bench

build:
	$(deps)
	$(release_build)

play:
	$(deps)
	$(release_build)
	bash tools/play.sh $(BUILD)

test:
	$(deps)
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DNAILSPA_SANITIZE=ON \
	    -DCMAKE_CXX_FLAGS_DEBUG="$(SAN_FLAGS)" -DCMAKE_C_FLAGS_DEBUG="$(SAN_FLAGS)"
	cmake --build $(SAN_BUILD) -j$(JOBS)
	cd $(SAN_BUILD) && $(SAN_ENV) ctest --output-on-failure --timeout 600 -j$(JOBS)

bench:
	$(deps)
	$(release_build)
	cmake --build $(BUILD) --target bench_frames
	$(BUILD)/nailspa_bench
