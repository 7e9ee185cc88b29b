#!/usr/bin/env bash
# Everything a fresh Debian 12 machine needs to build and pass the tests:
# dependencies, the normal build's tests under Xvfb, then the sanitizer build's tests
# (with short fuzz runs), then the threading tests (suites named *Threaded*) under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
jobs=${MW_JOBS:-$(nproc)}
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX")

run_ctest() { # dir, extra ctest args...
  local dir=$1; shift
  "${xvfb[@]}" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "$@"
}

./scripts/build.sh normal
run_ctest build

./scripts/build.sh sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build-sanitize

./scripts/build.sh tsan
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest build-tsan -R Threaded
