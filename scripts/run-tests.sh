#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   scripts/run-tests.sh          GCC, optimised (warnings are errors)
#   scripts/run-tests.sh asan     clang with AddressSanitizer and
#                                 UndefinedBehaviorSanitizer; replays the
#                                 fuzz corpora too
#   scripts/run-tests.sh clang    clang, optimised
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-ci}"
extra=()
case "$preset" in
  clang) extra=(clang) ;;
  asan) extra=(clang libclang-rt-dev lld) ;;
esac
scripts/install-deps.sh "${extra[@]}"
jobs="$(nproc)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
