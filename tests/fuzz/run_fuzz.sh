#!/bin/sh
# Builds a fuzz target with clang, writes its seed corpus with our own writer
# and fuzzes it for a fixed time.
#   tests/fuzz/run_fuzz.sh [seconds=20] [build dir=build/persist/fuzz] [target=persistent_fuzz]
# Targets: persistent_fuzz (the object stream reader over the persistence
# tests' classes), scene_fuzz (scene files with every stored class of the
# engine), lwo_fuzz (LightWave objects through the object reader into meshes),
# lws_fuzz (the LightWave scene parser). 0 seconds only builds. Exits non-zero when the fuzzer finds a
# fault; the input that caused it is left in the build dir as
# <target>-crash-*, -leak-*, -timeout-* or -oom-* (replay: <build dir>/<target> <file>).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-20}
build=${2:-$root/build/persist/fuzz}
target=${3:-persistent_fuzz}

# Per input: the longest input and the time after which it counts as hung.
case $target in
  persistent_fuzz) max_len=8192 timeout=10 ;;
  # Room for a mesh and an embedded picture. A picture of the largest size
  # the engine accepts (a few hundred bytes of run-length coded BMP) takes
  # seconds to decode and upload under the sanitizers.
  scene_fuzz) max_len=16384 timeout=30 ;;
  # Room for the larger third-party objects among the seeds.
  lwo_fuzz) max_len=32768 timeout=10 ;;
  # Scene text: room for a few items with their motion blocks.
  lws_fuzz) max_len=16384 timeout=10 ;;
  *) echo "run_fuzz.sh: unknown target $target" >&2; exit 2 ;;
esac

mkdir -p "$build"
# The engine's libraries are built here too, so C and C++ both come from clang.
if ! grep -qs '^CMAKE_C_COMPILER:.*clang' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$(command -v clang-14 || command -v clang)" \
    -DCMAKE_CXX_COMPILER="$(command -v clang++-14 || command -v clang++)" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
fi
ninja -C "$build" -j2 "$target" "${target}_seeds" >"$build/ninja-$target.log" 2>&1 ||
  { cat "$build/ninja-$target.log"; exit 1; }
[ "$seconds" -gt 0 ] || exit 0

seeds=$build/$target-seeds
corpus=$build/$target-corpus
rm -rf "$seeds" "$corpus"
mkdir -p "$seeds" "$corpus"
"$build/${target}_seeds" "$seeds"
# New inputs go to the corpus, the seeds stay as written. The sanitizers
# abort on the first fault; leaks are checked after every input.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1" \
  "$build/$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
  -max_len="$max_len" -dict="$here/$target.dict" -print_final_stats=1 -artifact_prefix="$build/$target-" \
  "$corpus" "$seeds"
