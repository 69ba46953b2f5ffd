#!/usr/bin/env bash
# Builds the Release engine and the show's content, then plays the show from
# its build folder. Without a display it prints the OpenGL report of a
# headless device, says that the show needs a display, and exits non-zero.
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
krv_install_deps

dir=build/release
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKRV_TESTS=OFF -DKRV_BENCH=OFF >/dev/null
ninja -C "$dir"
if ninja -C "$dir" -t targets all 2>/dev/null | grep -q '^content:'; then
  ninja -C "$dir" content
fi

cd "$dir"
if [ -z "${DISPLAY:-}" ]; then
  ./tools/glinfo --headless || true
  echo
  echo "No display: the show plays full screen and needs one (set DISPLAY, or see the README for a virtual display)."
  exit 1
fi
exec ./app/windrose "$@"
