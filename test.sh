#!/usr/bin/env bash
# Builds everything and runs the tests twice: a plain Debug build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build; then a third,
# ThreadSanitizer build of only the background loader tests.
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
krv_install_deps

# Dependencies point down only; a violation fails the run before any build.
tools/check-layers.sh

jobs=$(nproc)
export SDL_AUDIODRIVER=dummy
export LIBGL_ALWAYS_SOFTWARE=1
# intercept_tls_get_addr=0: the leak check otherwise reads stale dynamic TLS
# of the libraries the OpenGL driver loads and crashes at exit.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:halt_on_error=1"

# ctest counts a skipped test as passed. The one allowed skip is a test of the
# third-party samples when ../shared/fixtures/ is absent (with the folder
# there, such a test fails instead): those are named in one line. Any other
# skip is a failure, with the test's reason in the ctest log.
# Usage: check_skips BUILD_DIR CTEST_OUTPUT_FILE; returns 1 on a forbidden skip.
check_skips() {
  local skipped fixture_skips others=()
  skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$2")
  [ -n "$skipped" ] || return 0
  fixture_skips=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name) }
    /the third-party fixtures are absent/ { print name }' "$1/Testing/Temporary/LastTest.log" | sort -u)
  local listed=()
  while IFS= read -r name; do
    if grep -qxF "$name" <<<"$fixture_skips"; then listed+=("$name"); else others+=("$name"); fi
  done <<<"$skipped"
  if [ ${#listed[@]} -gt 0 ]; then
    echo "skipped ${#listed[@]} tests, the folder of third-party samples (../shared/fixtures/) is absent: ${listed[*]}"
  fi
  if [ ${#others[@]} -gt 0 ]; then
    echo "FAIL: skipped though nothing allows it (see $1/Testing/Temporary/LastTest.log): ${others[*]}" >&2
    return 1
  fi
}

status=0
for variant in debug asan; do
  dir=build/$variant
  extra=()
  # The fuzz targets carry their own sanitizers: they run once, in the sanitizer pass.
  extra=(-DKRV_FUZZ=OFF)
  # The sanitizer build plays the show on the content the Debug build made
  # (demo/ and the engine's data/ both).
  if [ "$variant" = asan ]; then
    extra=(-DKRV_SANITIZE=ON -DKRV_BENCH=OFF -DKRV_FUZZ=ON -DKRV_SHOW_CONTENT_DIR="$PWD/build/debug")
  fi
  echo "== $variant build"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${extra[@]}" >/dev/null
  ninja -C "$dir" -j"$jobs"
  # The show's content, for the tests that play the whole show.
  if [ "$variant" = debug ]; then ninja -C "$dir" -j"$jobs" content; fi
  echo "== $variant tests"
  if ! ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300 | tee "$dir/ctest.out"; then
    status=1
  fi
  check_skips "$dir" "$dir/ctest.out" || status=1
done

# ThreadSanitizer: the scene loader thread and everything it shares.
dir=build/tsan
echo "== tsan build (loader tests)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRV_TSAN=ON -DKRV_BENCH=OFF -DKRV_FUZZ=OFF >/dev/null
ninja -C "$dir" -j"$jobs" scene_loader_test
echo "== tsan tests"
if ! ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300 -L loader | tee "$dir/ctest.out"; then
  status=1
fi
check_skips "$dir" "$dir/ctest.out" || status=1
exit $status
