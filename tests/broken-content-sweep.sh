#!/usr/bin/env bash
# Plays the whole show headless (windrose-capture, small and at a low frame
# rate) with one content file broken at a time: missing, cut to half its
# length, or replaced by random bytes of the same length. Each run must end
# with status 0, without any sanitizer report, with the broken file named in
# the engine's log or on standard error (unless no frame differs from the
# intact show: a cut module still plays, and its decoder says nothing), and
# with at least half of its frames identical to those of the intact show.
#
#   tests/broken-content-sweep.sh CAPTURE CONTENT [FILE:MODE]...
#
# CAPTURE is the windrose-capture program, CONTENT the folder holding demo/
# and data/. Without cases, every file of demo/ and data/ is broken in each
# of the three ways (MODE: missing, half or random). A failing case keeps its
# folder (with the random bytes used) and says where.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 CAPTURE CONTENT [FILE:MODE]..." >&2
  exit 2
fi
capture=$(realpath "$1")
content=$(realpath "$2")
shift 2
if [ ! -x "$capture" ]; then
  echo "$0: $capture is not a program" >&2
  exit 2
fi
for folder in demo data; do
  if [ ! -d "$content/$folder" ]; then
    echo "$0: $content has no $folder/ folder: build the content first (ninja content)" >&2
    exit 1
  fi
done

cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  while IFS= read -r file; do
    for mode in missing half random; do cases+=("$file:$mode"); done
  done < <(cd "$content" && find demo data -type f | sort)
fi

fps=1
size=160x120
work_root=$(mktemp -d "${TMPDIR:-/tmp}/broken-content.XXXXXX")

# Runs the capture in $1 (a folder holding demo/ and data/), frames into $1/frames.
# The engine reads its fixed data from the folder's data/, not the one it was
# built to read.
run_capture() {
  (cd "$1" && KRV_DATA_DIR="$1/data" "$capture" --fps "$fps" --size "$size" --frames frames -o show.mp4 \
    --log log.txt --quiet >stdout.txt 2>stderr.txt)
}

# The intact show, for comparison.
reference="$work_root/reference"
mkdir -p "$reference"
cp -rs "$content/demo" "$reference/demo"
cp -rs "$content/data" "$reference/data"
if ! run_capture "$reference"; then
  echo "$0: the intact show does not capture:" >&2
  cat "$reference/stderr.txt" >&2
  exit 1
fi
frame_count=$(ls "$reference/frames" | wc -l)

failed=0
for case in "${cases[@]}"; do
  file=${case%:*}
  mode=${case##*:}
  if [ ! -f "$content/$file" ]; then
    echo "FAIL $case: $content/$file does not exist"
    failed=1
    continue
  fi
  dir="$work_root/$(echo "$case" | tr '/:' '__')"
  mkdir -p "$dir"
  cp -rs "$content/demo" "$dir/demo"
  cp -rs "$content/data" "$dir/data"
  rm -f "$dir/$file"
  length=$(stat -c %s "$content/$file")
  case "$mode" in
    missing) ;;
    half) head -c $((length / 2)) "$content/$file" >"$dir/$file" ;;
    random) head -c "$length" /dev/urandom >"$dir/$file" ;;
    *)
      echo "FAIL $case: unknown mode $mode"
      failed=1
      continue
      ;;
  esac

  run_capture "$dir"
  status=$?
  problems=()
  [ $status -eq 0 ] || problems+=("status $status")
  if grep -qE "AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:|ThreadSanitizer" \
    "$dir/stderr.txt" "$dir/stdout.txt"; then
    problems+=("a sanitizer report")
  fi
  same=0
  for frame in "$reference"/frames/*.png; do
    cmp -s "$frame" "$dir/frames/$(basename "$frame")" && same=$((same + 1))
  done
  [ $((same * 2)) -ge "$frame_count" ] || problems+=("only $same of $frame_count frames intact")
  # A damaged file must be named, unless its reader took it without any loss
  # the show can see (a cut module plays, the missing end as silence, and the
  # decoder says nothing).
  name=$(basename "$file")
  named=yes
  grep -qF "$name" "$dir/log.txt" "$dir/stderr.txt" "$dir/stdout.txt" || named=no
  if [ $named = no ] && [ "$same" -ne "$frame_count" ]; then
    problems+=("no line names $name")
  fi

  if [ ${#problems[@]} -eq 0 ]; then
    if [ $named = yes ]; then
      echo "ok   $case ($same of $frame_count frames as the intact show)"
    else
      echo "ok   $case (taken by its reader without a remark; every frame as the intact show)"
    fi
    rm -rf "$dir"
  else
    echo "FAIL $case: ${problems[*]} (kept in $dir)"
    tail -n 20 "$dir/stderr.txt"
    failed=1
  fi
done

if [ $failed -eq 0 ]; then rm -rf "$work_root"; fi
exit $failed
