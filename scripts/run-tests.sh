#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   scripts/run-tests.sh          optimised build (warnings are errors)
#   scripts/run-tests.sh asan     AddressSanitizer + UndefinedBehaviorSanitizer build
#   scripts/run-tests.sh clang    optimised build with clang
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-ci}"
extra=()
[ "$preset" = clang ] && extra=(clang)
scripts/install-deps.sh "${extra[@]}"
jobs="$(nproc)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
