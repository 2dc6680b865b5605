#!/usr/bin/env bash
# Fuzzes one target with libFuzzer (the fuzz preset, built first).
#   scripts/fuzz.sh <target> [seconds]   fuzz for that long (default 600)
#   scripts/fuzz.sh <target> merge       minimise the working corpus into
#                                        fuzz/corpus/<target>
# The working corpus is build/fuzz/work/<target> (seeded from the committed
# one); crashes, timeouts and out-of-memory inputs go to
# build/fuzz/artifacts/<target>/. One process: run at most two at once on a
# shared machine. FUZZ_TIMEOUT (seconds, default 1) gives a slow input longer
# on a busy machine; the corpus replay checks the 1 s limit afterwards.
# Most targets make and remove a private folder per input: they go below
# FUZZ_TMPDIR, by default a folder of this run in /dev/shm where that exists,
# since folder operations on a busy disk can take longer than the input.
set -euo pipefail
cd "$(dirname "$0")/.."
target="$1"
mode="${2:-600}"
program="build/fuzz/fuzz/$target/fuzz_$target"
committed="fuzz/corpus/$target"
work="build/fuzz/work/$target"
artifacts="$PWD/build/fuzz/artifacts/$target"  # absolute: targets change the working folder
mkdir -p "$work" "$artifacts" "$committed"
scratch="${FUZZ_TMPDIR:-}"
if [ -z "$scratch" ] && [ -d /dev/shm ]; then
  scratch="$(mktemp -d /dev/shm/w3dfuzz-run.XXXXXX)"
  trap 'rm -rf "$scratch"' EXIT
fi
[ -n "$scratch" ] && export TMPDIR="$scratch"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Assimp is built without frame pointers: only the slow unwinder reaches the
# function lsan.supp names.
[ "$target" = assimp_scene ] && LSAN_OPTIONS="$LSAN_OPTIONS:fast_unwind_on_malloc=0"
options=(-rss_limit_mb=2048 "-timeout=${FUZZ_TIMEOUT:-1}" -close_fd_mask=3 -print_final_stats=1 "-artifact_prefix=$artifacts/")
[ -f "fuzz/dict/$target.dict" ] && options+=("-dict=fuzz/dict/$target.dict")
if [ "$mode" = merge ]; then
  fresh="$(mktemp -d)"
  "$program" -merge=1 "${options[@]}" "$fresh" "$committed" "$work"
  rm -rf "$committed"
  mv "$fresh" "$committed"
  chmod 755 "$committed"
else
  "$program" "${options[@]}" "-max_total_time=$mode" "$work" "$committed"
fi
