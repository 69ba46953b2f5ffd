#!/usr/bin/env bash
# Installs a build into a temporary prefix and makes its Debian package once,
# then plays a stretch of the show from both, started from an unrelated
# folder, and checks the frames against those the build folder gives.
# Usage: tests/install/install-check.sh BUILD_FOLDER
# Needs the show's content in BUILD_FOLDER ('ninja content'), cpack,
# dpkg-deb and dpkg-shlibdeps (dpkg-dev), and help2man for the manual pages.
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/krv-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

programs=(windrose windrose-capture krvtool glinfo)
if [ ! -d "$build/demo" ]; then
  echo "FAIL: the show's content is not built in $build (run 'ninja -C $build content')" >&2
  exit 1
fi

# The same stretch of the show each time: the end picture and the last
# moments of the finale, 15 frames.
capture() {  # capture PROGRAM FRAMES_DIR [options...]
  local program=$1 frames=$2
  shift 2
  "$program" --from 241.5 --to 242 --frames "$frames" --quiet "$@"
}
same_frames() {  # same_frames REFERENCE_DIR DIR WHAT
  local count
  count=$(find "$2" -name 'frame_*.png' | wc -l)
  if [ "$count" -ne 15 ]; then
    fail "$3: $count frames instead of 15"
    return
  fi
  if ! diff -r "$1" "$2" >/dev/null; then fail "$3: the frames differ from those of the build folder"; fi
}

echo "== frames of the build folder"
(cd "$build" && capture ./app/windrose-capture "$work/reference")

echo "== cmake --install into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p is not installed"
  version=$("$prefix/bin/$p" --version) || fail "$p --version fails"
  [[ $version == "$p "[0-9]* ]] || fail "$p --version says '$version'"
  [ -s "$prefix/share/man/man1/$p.1.gz" ] || fail "the manual page of $p is not installed"
done
for f in share/windrose/demo/cubes.krv share/windrose/demo/Windrose.mp3 share/windrose/data \
         share/applications/windrose.desktop share/icons/hicolor/32x32/apps/windrose.png; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ ! -e "$prefix/share/windrose/demo-src" ] || fail "the LightWave sources of the scenes are installed"

# From an unrelated folder, which must stay free of the capture's own files.
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"
echo "== the installed capture, started from another folder"
(cd "$elsewhere" && capture "$prefix/bin/windrose-capture" frames) || fail "the installed capture fails"
same_frames "$work/reference" "$elsewhere/frames" "the installed capture"
rm -rf "$elsewhere/frames"
[ -z "$(ls -A "$elsewhere")" ] || fail "the capture left files in the folder it was started from: $(ls -A "$elsewhere")"

echo "== krvtool info on an installed scene file"
(cd "$elsewhere" && "$prefix/bin/krvtool" info "$prefix/share/windrose/demo/cubes.krv" >"$work/info.txt") ||
  fail "krvtool info on the installed cubes.krv fails"
grep -qi "camera" "$work/info.txt" || fail "krvtool info describes no camera: $(head -c 300 "$work/info.txt")"

echo "== a program with no content anywhere says where it looked"
lonely=$work/lonely
mkdir -p "$lonely/bin" "$lonely/here"
cp "$prefix/bin/windrose-capture" "$prefix/bin/windrose" "$lonely/bin/"
for run in "windrose-capture 1 --to 1 -o x.mp4 --quiet" "windrose 255 --windowed --yes"; do
  read -r program expected options <<<"$run"
  status=0
  # shellcheck disable=SC2086
  (cd "$lonely/here" && env -u DISPLAY "$lonely/bin/$program" $options) >/dev/null 2>"$work/lonely.txt" || status=$?
  [ "$status" -eq "$expected" ] || fail "$program without content: status $status instead of $expected"
  for folder in "$lonely/here" "$lonely" "$lonely/share/windrose"; do
    grep -qF "$folder" "$work/lonely.txt" ||
      fail "$program without content: the message does not name $folder: $(cat "$work/lonely.txt")"
  done
done
[ -z "$(ls -A "$lonely/here")" ] || fail "a program without content wrote into its folder: $(ls -A "$lonely/here")"
status=0
(cd "$elsewhere" && "$prefix/bin/windrose-capture" --content "$lonely/here" --to 1 --quiet) 2>"$work/given.txt" ||
  status=$?
[ "$status" -eq 1 ] && grep -qF "$lonely/here" "$work/given.txt" ||
  fail "a --content folder without the show: status $status, $(cat "$work/given.txt")"
echo "== --content names the folder"
(cd "$lonely/here" && capture "$lonely/bin/windrose-capture" "$work/given-frames" --content "$prefix/share/windrose") ||
  fail "the capture with --content fails"
same_frames "$work/reference" "$work/given-frames" "the capture with --content"

echo "== the Debian package"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log") ||
  { cat "$work/cpack.log" >&2; fail "cpack fails"; exit 1; }
deb=$(ls "$work"/package/windrose_*.deb)
contents=$(dpkg-deb --contents "$deb")
for f in "${programs[@]/#/./usr/bin/}" ./usr/share/windrose/demo/cubes.krv ./usr/share/windrose/demo/Windrose.mp3 \
         ./usr/share/windrose/data/ ./usr/share/applications/windrose.desktop \
         ./usr/share/icons/hicolor/32x32/apps/windrose.png "${programs[@]/#/./usr/share/man/man1/}"; do
  case $f in ./usr/share/man/*) f=$f.1.gz ;; esac
  grep -qE " $f( |$)" <<<"$contents" || fail "the package does not hold $f"
done
info=$(dpkg-deb --info "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
# Found by dpkg-shlibdeps in the programs' libraries, and the OpenGL
# libraries and driver bound at run time.
for d in libc6 libsdl2-2.0-0 libfreeimage3 libbz2-1.0 libopenmpt0 libmpg123-0 libegl1 libgl1 libglu1-mesa libgl1-mesa-dri; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "the package does not depend on $d: $depends"
done
grep -q '^ Package: windrose$' <<<"$info" || fail "the package is not named windrose"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

echo "== the package unpacked with dpkg -x, started from another folder"
dpkg -x "$deb" "$work/root"
(cd "$elsewhere" && capture "$work/root/usr/bin/windrose-capture" frames) || fail "the unpacked capture fails"
same_frames "$work/reference" "$elsewhere/frames" "the unpacked package's capture"
grep -q '^Exec=windrose' "$work/root/usr/share/applications/windrose.desktop" || fail "the desktop entry runs no windrose"
gzip -dc "$work/root/usr/share/man/man1/windrose.1.gz" | grep -q -- '--content' ||
  fail "the manual page of windrose does not describe --content"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "the installation and the package play the show"
