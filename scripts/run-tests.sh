#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   scripts/run-tests.sh          optimised build (warnings are errors)
#   scripts/run-tests.sh asan     AddressSanitizer + UndefinedBehaviorSanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-ci}"
scripts/install-deps.sh
jobs="$(nproc)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
