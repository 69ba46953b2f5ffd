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

status=0
for variant in debug asan; do
  dir=build/$variant
  extra=()
  # The fuzz targets carry their own sanitizers: they run once, in the sanitizer pass.
  extra=(-DKRV_FUZZ=OFF)
  # The sanitizer build plays the show on the content the Debug build made.
  if [ "$variant" = asan ]; then
    extra=(-DKRV_SANITIZE=ON -DKRV_BENCH=OFF -DKRV_FUZZ=ON -DKRV_SHOW_CONTENT_DIR="$PWD/build/debug")
  fi
  echo "== $variant build"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${extra[@]}" >/dev/null
  ninja -C "$dir" -j"$jobs"
  # The show's content, for the tests that play the whole show.
  if [ "$variant" = debug ]; then ninja -C "$dir" -j"$jobs" content; fi
  echo "== $variant tests"
  if ! ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300; then
    status=1
  fi
done

# ThreadSanitizer: the scene loader thread and everything it shares.
dir=build/tsan
echo "== tsan build (loader tests)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRV_TSAN=ON -DKRV_BENCH=OFF -DKRV_FUZZ=OFF >/dev/null
ninja -C "$dir" -j"$jobs" scene_loader_test
echo "== tsan tests"
if ! ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300 -L loader; then
  status=1
fi
exit $status
