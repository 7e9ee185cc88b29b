#!/usr/bin/env bash
# Builds the game and runs it on its bundled sample content.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/build.sh normal
cd build/game
exec ../mirewatch "$@"
