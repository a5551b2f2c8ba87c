#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it (.clang-format),
# naming each such file with the number of its lines that would change and showing the first
# differences. With --apply, formats every file in place instead.
#
#   bash tools/check_format.sh [--apply] [ROOT]
#
# ROOT is the tree to look at, the repository by default. clang-format 14 is the formatter of
# record: another version formats some constructs otherwise.
set -euo pipefail

apply=0
if [ "${1:-}" = --apply ]; then apply=1; shift; fi
root=${1:-$(dirname "$0")/..}
cd "$root"

formatter=clang-format-14
command -v "$formatter" >/dev/null || formatter=clang-format
if ! "$formatter" --version | grep -q 'version 14\.'; then
  echo "check_format: $formatter is not clang-format 14: $("$formatter" --version)" >&2
  exit 2
fi

mapfile -t files < <(find engine present platform app tests bench tools res -type f \
  \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort)
if [ ${#files[@]} -eq 0 ]; then
  echo "check_format: no C++ files under $(pwd)" >&2
  exit 2
fi

if [ $apply -eq 1 ]; then
  "$formatter" --style=file -i "${files[@]}"
  echo "formatted ${#files[@]} files"
  exit 0
fi

differing=0
changed=0
shown=0
for f in "${files[@]}"; do
  if difference=$("$formatter" --style=file "$f" | diff -u "$f" -); then continue; fi
  lines=$(($(grep -c '^-' <<<"$difference") - 1))
  differing=$((differing + 1))
  changed=$((changed + lines))
  echo "$f: $lines lines differ from clang-format"
  # The differences of the first files only: a tree that was never formatted would flood the log.
  if [ $shown -lt 3 ]; then
    sed -n '3,40p' <<<"$difference"
    shown=$((shown + 1))
  fi
done

if [ $differing -gt 0 ]; then
  echo "$differing of ${#files[@]} files differ from clang-format in $changed lines;" \
       "bash tools/check_format.sh --apply formats them"
  exit 1
fi
echo "all ${#files[@]} files as clang-format writes them"
