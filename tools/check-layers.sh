#!/usr/bin/env bash
# Checks that the engine's dependencies point down only:
# - a file in an engine folder includes headers of its own folder and of the
#   layers below it, never of a layer above nor of a peer on its own layer;
# - each engine library's CMake DEPS name only libraries of lower layers;
# - SDL, EGL and X11 headers are included in platform/ only (and by the
#   platform tests).
# tests/, bench/, tools/ and content/ sit on top and may include any engine
# folder, but not the window-system headers.
# Prints every offending line and exits 1; exits 0 when the tree is clean.
# Usage: tools/check-layers.sh [project folder]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The layers, lowest first; folders on one line are peers.
layers=(
  "core"
  "platform"
  "persistence geometry sound"
  "render"
  "scene"
  "lightwave"
  "show"
  "brushes"
  "app"
)
consumers="tools tests bench content"
# Where the window-system headers may appear.
platform_dirs="platform tests/platform"
platform_headers='SDL[^"/>]*\.h|SDL2/|EGL/|KHR/|X11/|GL/glx|xcb/'

declare -A level
for i in "${!layers[@]}"; do
  for dir in ${layers[$i]}; do level[$dir]=$i; done
done

failures=0
fail() {
  echo "layering: $*" >&2
  failures=$((failures + 1))
}

sources() {
  find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' -o -name '*.inc' \) 2>/dev/null | sort
}

# Includes between engine folders.
for dir in "${!level[@]}"; do
  [ -d "$dir" ] || continue
  while IFS=: read -r file line target; do
    [ -n "${level[$target]+set}" ] || continue
    [ "$target" = "$dir" ] && continue
    if [ "${level[$target]}" -ge "${level[$dir]}" ]; then
      what=above
      [ "${level[$target]}" -eq "${level[$dir]}" ] && what="on the same layer as"
      fail "$file:$line includes \"$target/...\", which lies $what $dir/"
    fi
  done < <(sources "$dir" | xargs -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z_]+/' |
           sed -E 's|^([^:]+):([0-9]+):.*include[[:space:]]*"([A-Za-z_]+)/.*|\1:\2:\3|')
done

# Window-system headers outside the platform layer.
for dir in "${!level[@]}" $consumers; do
  [ -d "$dir" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    allowed=no
    for p in $platform_dirs; do
      case "$file" in "$p"/*) allowed=yes ;; esac
    done
    [ $allowed = yes ] || fail "$hit: window-system header outside platform/"
  done < <(sources "$dir" | xargs -r grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($platform_headers)" || true)
done

# Library links: krv_library(krv_NAME DEPS ...) in an engine folder names
# only libraries of the layers below it.
for dir in "${!level[@]}"; do
  [ -f "$dir/CMakeLists.txt" ] || continue
  for dep in $(tr '\n' ' ' < "$dir/CMakeLists.txt" | grep -oE 'krv_library\([^)]*\)|target_link_libraries\([^)]*\)' |
               grep -oE 'krv_[a-z]+' | sort -u); do
    target=${dep#krv_}
    [ "$target" = library ] && continue
    [ -n "${level[$target]+set}" ] || continue
    [ "$target" = "$dir" ] && continue
    if [ "${level[$target]}" -ge "${level[$dir]}" ]; then
      fail "$dir/CMakeLists.txt links $dep, which does not lie below $dir/"
    fi
  done
done

if [ $failures -ne 0 ]; then
  order=$(printf "%s <- " "${layers[@]}"); echo "layering: $failures dependencies go up or sideways; the layers, lowest first: ${order% <- }" >&2
  exit 1
fi
echo "layering: every include and link points down"
