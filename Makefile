# tempyx: `make run` builds, installs into .venv and runs the tour;
# `make test` runs the whole suite (Python and C++).

SHELL := /bin/bash
PYTHON ?= $(shell PYENV_VERSION=3.12 pyenv which python3.12 2>/dev/null || command -v python3.12)
VENV := .venv
VPY := $(VENV)/bin/python
JOBS ?= 2
CPP_BUILD := build/cpp
APT_PACKAGES := libeigen3-dev libgtest-dev

.PHONY: run test install deps system-deps test-python test-stubs test-cpp bench clean

run: install
	$(VPY) examples/tour.py

test: install test-python test-stubs test-cpp

# Debian packages the C++ build needs: Eigen 3.4 and GoogleTest.
system-deps:
	@missing=""; for p in $(APT_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

$(VENV)/.deps: requirements-dev.txt
	@test -n "$(PYTHON)" || { echo "Python 3.12 not found; pass PYTHON=/path/to/python3.12"; exit 1; }
	test -x $(VPY) || $(PYTHON) -m venv $(VENV)
	$(VPY) -m pip install -q --upgrade pip
	$(VPY) -m pip install -q -r requirements-dev.txt
	touch $@

deps: system-deps $(VENV)/.deps

# Serialised with a lock so that parallel invocations never install half a build.
install: deps
	@mkdir -p build
	flock build/.install.lock $(VPY) -m pip install -q --no-build-isolation --no-deps .

test-python: install
	$(VPY) -m pytest -q

# The installed type stubs (tempyx-stubs) must describe the installed module.
test-stubs: install
	$(VPY) -m mypy.stubtest tempyx --allowlist stubs/stubtest_allowlist.txt

test-cpp: system-deps
	cmake -S . -B $(CPP_BUILD) -DTEMPYX_BUILD_PYTHON=OFF -DTEMPYX_BUILD_TESTS=ON >/dev/null
	cmake --build $(CPP_BUILD) -j $(JOBS)
	ctest --test-dir $(CPP_BUILD) --output-on-failure -j $(JOBS)

# Speed against pyerfa and native microbenchmarks (not part of `make test`).
# Google Benchmark comes from Debian; matplotlib, for the plot only, goes into
# the venv here and is no test dependency.  Results: build/bench/.
BENCH_BUILD := build/bench
bench: install
	@dpkg -s libbenchmark-dev >/dev/null 2>&1 || { apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libbenchmark-dev; }
	@$(VPY) -c "import matplotlib" 2>/dev/null || $(VPY) -m pip install -q matplotlib
	cmake -S . -B $(BENCH_BUILD) -DTEMPYX_BUILD_PYTHON=OFF -DTEMPYX_BUILD_TESTS=OFF \
	  -DTEMPYX_BUILD_BENCHMARKS=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target tempyx_native_benchmarks
	$(VPY) benchmarks/compare_erfa.py --native $(BENCH_BUILD)/tempyx_native_benchmarks \
	  --json $(BENCH_BUILD)/compare.json
	$(VPY) benchmarks/scaling.py --out $(BENCH_BUILD)/scaling.png --json $(BENCH_BUILD)/scaling.json

clean:
	rm -rf build $(VENV)
