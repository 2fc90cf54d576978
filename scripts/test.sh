#!/usr/bin/env bash
# Installs what is missing, builds everything,
# gives each benchmark and each fuzz target a short smoke run, runs the tests,
# then builds and runs the whole suite again under address+undefined sanitizers.
#   BRELO_BUILD_DIR   build folder (default: build)
#   BRELO_SANITIZE    e.g. address,undefined (uses its own build folder)
#   BRELO_SKIP_FUZZ=1 skip the libFuzzer smoke run
#   BRELO_SKIP_SANITIZE=1 skip the sanitizer run
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
source scripts/env.sh

# Every function of ours that returns an error must be [[nodiscard]].
bash scripts/check_nodiscard.sh

build=${BRELO_BUILD_DIR:-build}
extra=()
if [ -n "${BRELO_SANITIZE:-}" ]; then
  build=${BRELO_BUILD_DIR:-build-sanitize}
  extra+=(-DBRELO_SANITIZE="$BRELO_SANITIZE" -DBRELO_BUILD_BENCH=OFF)
  # Allocations Qt's font stack keeps for the life of the process are not leaks of ours.
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/platform/ui/lsan.supp}
fi

jobs=$BRELO_JOBS
if [ -n "${BRELO_SANITIZE:-}" ]; then
  # A sanitized compile takes up to ~2 GB: one job per 2 GB of memory.
  mem_jobs=$(( $(awk '/^MemTotal:/ {print $2}' /proc/meminfo) / (2 * 1024 * 1024) ))
  [ "$mem_jobs" -lt 1 ] && mem_jobs=1
  [ "$mem_jobs" -lt "$jobs" ] && jobs=$mem_jobs
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
cmake --build "$build" -j "$jobs"

if [ -z "${BRELO_SANITIZE:-}" ]; then
  # Benchmarks are measured by hand; here they only have to run.
  for b in "$build"/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "bench smoke: $(basename "$b")"
    "$b" --benchmark_min_time=0.001 >/dev/null
  done
fi

if [ -z "${BRELO_SANITIZE:-}" ] && [ -z "${BRELO_SKIP_FUZZ:-}" ]; then
  fuzz_build=${build}-fuzz
  CC=clang-19 CXX=clang++-19 cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRELO_FUZZ=ON -DBRELO_BUILD_TESTS=OFF -DBRELO_BUILD_BENCH=OFF >/dev/null
  targets=$(ninja -C "$fuzz_build" -t targets all | sed -n 's|^fuzz/\([A-Za-z0-9_]*\): .*|\1|p' | sort -u)
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "$fuzz_build" -j "$BRELO_JOBS" --target $targets
    for t in $targets; do
      # Seeds live beside the target's source as fuzz_corpus/<target>/.
      corpus=$(find "$root" -path "$root/build*" -prune -o -type d -path "*/fuzz_corpus/$t" -print | head -1)
      work=$(mktemp -d)
      [ -n "$corpus" ] && cp -r "$corpus"/. "$work"/
      echo "fuzz smoke: $t"
      "$fuzz_build/fuzz/$t" \
        -max_total_time="${BRELO_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -timeout=5 "$work" 2>&1 | tail -2
      rm -rf "$work"
    done
  fi
fi

# The tests run after the smoke runs.
ctest --test-dir "$build" --output-on-failure -j "$BRELO_JOBS" --timeout 600

# Then the whole suite once more, built with address and undefined-behaviour
# checks in its own folder (build-sanitize), so memory errors fail the run
# too; its ctest summary closes the output. BRELO_SKIP_SANITIZE=1 skips it.
if [ -z "${BRELO_SANITIZE:-}" ] && [ -z "${BRELO_SKIP_SANITIZE:-}" ]; then
  env -u BRELO_BUILD_DIR BRELO_SANITIZE=address,undefined bash scripts/test.sh
fi
