#!/usr/bin/env bash
# Installs what is missing, builds w3dconv and runs it on a shipped example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
# No converter has landed yet: without an input w3dconv prints its usage line
# and exits with -1.
status=0
build/release/w3dconv || status=$?
echo "w3dconv exited with $status"
