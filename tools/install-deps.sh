#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Sourced by test.sh and run.sh; works as root on a fresh Debian 12.
set -euo pipefail

KRV_PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
  # engine libraries
  libfreeimage-dev libbz2-dev libgl-dev libgl1-mesa-dri libglu1-mesa-dev
  libsdl2-dev libx11-dev libegl-dev libegl-mesa0 libopenmpt-dev libmpg123-dev
  # content build
  libfreetype-dev fonts-dejavu-core libmp3lame-dev
  # capture to video (windrose-capture, and run.sh without a display)
  ffmpeg
  # the installation and the Debian package: manual pages, the package's
  # dependencies (dpkg-shlibdeps) and the file type check CPack makes first
  help2man dpkg-dev file
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth xfonts-base
  # benchmarks only: a reference vertex-cache optimiser and a reference
  # LightWave importer to compare against
  libmeshoptimizer-dev libassimp-dev
)

krv_install_deps() {
  local missing=()
  local p
  for p in "${KRV_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
