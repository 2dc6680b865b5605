#!/usr/bin/env bash
# Installs what is missing, builds the program (only the w3dconv target, not
# the tests) and converts the shipped examples (a BRX and a KTQ scene) into
# build/examples/. Exits with the first failed conversion's status, 0 when
# both converted: w3dconv says why when it cannot convert.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target w3dconv -j "$(nproc)"
mkdir -p build/examples
result=0
for input in examples/crate.brx examples/pyramid.ktq; do
  name=$(basename "$input")
  output="build/examples/${name%.*}.w3d"
  rm -f "$output"
  echo "converting $input with build/release/w3dconv"
  status=0
  build/release/w3dconv "$input" "$output" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "wrote $output"
  else
    echo "no output written (w3dconv exited with $status)"
    if [ "$result" -eq 0 ]; then result=$status; fi
  fi
done
exit "$result"
