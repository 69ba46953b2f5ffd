#!/bin/sh
# Builds the fuzz targets with clang, writes the seed corpus with our own
# writer and fuzzes the object stream reader.
#   tests/fuzz/run_fuzz.sh [seconds=20] [build dir=build/persist/fuzz]
# 0 seconds only builds. Exits non-zero when the fuzzer finds a fault; the
# input that caused it is left in the build dir as crash-*, leak-* or
# timeout-* (replay: <build dir>/persistent_fuzz <file>).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-20}
build=${2:-$root/build/persist/fuzz}

mkdir -p "$build"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$(command -v clang++-14 || command -v clang++)" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
fi
ninja -C "$build" -j2 persistent_fuzz persistent_fuzz_seeds >"$build/ninja.log" 2>&1 ||
  { cat "$build/ninja.log"; exit 1; }
[ "$seconds" -gt 0 ] || exit 0

rm -rf "$build/seeds" "$build/corpus"
mkdir -p "$build/seeds" "$build/corpus"
"$build/persistent_fuzz_seeds" "$build/seeds"
# New inputs go to corpus/, seeds/ stays as written. The sanitizers abort on
# the first fault; leaks are checked after every input.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1" \
  "$build/persistent_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -dict="$here/persistent_fuzz.dict" -print_final_stats=1 -artifact_prefix="$build/" "$build/corpus" "$build/seeds"
