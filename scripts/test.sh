#!/usr/bin/env bash
# Everything a fresh Debian 12 machine needs to build and pass the tests:
# dependencies, the normal build's tests under Xvfb, then the sanitizer build's tests
# (with short fuzz runs), then the threading tests (ctest label "threaded") under
# ThreadSanitizer. The layer check (scripts/checkLayers.py) runs first.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
jobs=${MW_JOBS:-$(nproc)}
# -noreset: an X server that resets when its last client leaves refuses connections meanwhile.
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset")

passed=0
failed=0
run_ctest() { # dir, extra ctest args...
  local dir=$1; shift
  local log
  log=$(mktemp)
  local rc=0
  "${xvfb[@]}" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "$@" 2>&1 | tee "$log" || rc=$?
  # "100% tests passed, 0 tests failed out of 12"
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$line" ]; then
    local f total
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - f))
    failed=$((failed + f))
  fi
  rm -f "$log"
  return $rc
}

python3 scripts/checkLayers.py

./scripts/build.sh normal
run_ctest build -LE x11
run_ctest build -L x11

./scripts/build.sh sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_ctest build-sanitize -LE x11
# The leak checker's thread walk crashes now and then on the GL driver's worker threads
# ("Tracer caught signal 11"), so the window suites run with address and UB checks only.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 run_ctest build-sanitize -L x11
unset ASAN_OPTIONS UBSAN_OPTIONS

./scripts/build.sh tsan
if ctest --test-dir build-tsan -N -L threaded | grep -q 'Total Tests: [1-9]'; then
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  run_ctest build-tsan -L threaded -LE x11
  run_ctest build-tsan -L threaded -L x11
fi

echo "all builds: $passed passed, $failed failed"
