#!/usr/bin/env bash
# Builds the Release engine and the show's content, then plays the show from
# its build folder. Without a display it renders the show headless to
# windrose.mp4 in the build folder (windrose-capture) and says where it is.
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
krv_install_deps

dir=build/release
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKRV_TESTS=OFF -DKRV_BENCH=OFF >/dev/null
ninja -C "$dir"
# The show's content (skipped when up to date).
ninja -C "$dir" content

cd "$dir"
if [ -z "${DISPLAY:-}" ]; then
  # No display: the show is rendered headless to a video file instead.
  echo "No display: rendering the show to $PWD/windrose.mp4 (set DISPLAY to play it)."
  ./app/windrose-capture -o windrose.mp4 "$@"
  echo "The show is in $PWD/windrose.mp4"
  exit 0
fi
exec ./app/windrose "$@"
