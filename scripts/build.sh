#!/usr/bin/env bash
# Configures and builds one configuration: scripts/build.sh [normal|sanitize|tsan]
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-normal}
jobs=${MW_JOBS:-$(nproc)}
case "$kind" in
  normal)   dir=build;          flags=(-DMW_WERROR=ON) ;;
  sanitize) dir=build-sanitize; flags=(-DMW_WERROR=ON -DMW_SANITIZE=ON -DMW_FUZZ=ON -DMW_BENCH=OFF
                                       -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  tsan)     dir=build-tsan;     flags=(-DMW_WERROR=ON -DMW_TSAN=ON -DMW_BENCH=OFF
                                       -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: $0 [normal|sanitize|tsan]" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
