#!/usr/bin/env bash
# The format step of `make test`. Fails when a file of the tree is not as the project's
# formatters and checkers would have it, and names each such file:
#   - C++ (*.h, *.cpp): clang-format 14 after .clang-format, with the number of lines that
#     would change and the first differences;
#   - Python (*.py): black, at the line length of pyproject.toml;
#   - shell scripts (*.sh): shellcheck;
#   - the docs (*.md, docs/*.txt), the CMake files, Python, shell and the workflows: lines of at
#     most 100 characters;
#   - the workflows (.github/workflows/*.yml): action-validator, offline, from build/npm/
#     (tools/install_deps.sh installs it there).
# With --apply, formats the C++ and the Python in place instead; the rest takes a hand.
#
#   bash tools/check_format.sh [--apply] [ROOT]
#
# ROOT is the tree to look at, the repository by default. clang-format 14 is the formatter of
# record: another version formats some constructs otherwise.
set -euo pipefail

apply=0
if [ "${1:-}" = --apply ]; then apply=1; shift; fi
root=${1:-$(dirname "$0")/..}
# The validator is the one this repository installed, whichever tree is looked at.
validator=$(cd "$(dirname "$0")/.." && pwd)/build/npm/node_modules/.bin/action-validator
cd "$root"

formatter=clang-format-14
command -v "$formatter" >/dev/null || formatter=clang-format
if ! "$formatter" --version | grep -q 'version 14\.'; then
  echo "check_format: $formatter is not clang-format 14: $("$formatter" --version)" >&2
  exit 2
fi
for tool in black shellcheck; do
  command -v "$tool" >/dev/null || {
    echo "check_format: no $tool (tools/install_deps.sh installs it)" >&2
    exit 2
  }
done

# The files of the tree whose names match the find expression given, in a fixed order, never
# those of build/ or .git/.
tree_files() {
  find . \( -path ./build -o -path ./.git \) -prune -o -type f \( "$@" \) -print | sed 's|^\./||' |
    LC_ALL=C sort
}

mapfile -t files < <(find engine present platform app tests bench tools res -type f \
  \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort)
if [ ${#files[@]} -eq 0 ]; then
  echo "check_format: no C++ files under $(pwd)" >&2
  exit 2
fi
mapfile -t python < <(tree_files -name '*.py')

if [ $apply -eq 1 ]; then
  "$formatter" --style=file -i "${files[@]}"
  echo "formatted ${#files[@]} C++ files"
  if [ ${#python[@]} -gt 0 ]; then black -q "${python[@]}"; fi
  echo "formatted ${#python[@]} Python files"
  exit 0
fi

failed=0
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
  failed=1
else
  echo "all ${#files[@]} C++ files as clang-format writes them"
fi

if [ ${#python[@]} -gt 0 ]; then
  if black --check -q "${python[@]}"; then
    echo "all ${#python[@]} Python files as black writes them"
  else
    reformat=$(black --check "${python[@]}" 2>&1 |
      grep -E '^(would reformat|error: cannot format)' | LC_ALL=C sort || true)
    echo "$reformat"
    { black --check --diff -q "${python[@]}" 2>/dev/null || true; } | sed -n '1,40p'
    echo "$(wc -l <<<"$reformat") of ${#python[@]} Python files differ from black;" \
         "bash tools/check_format.sh --apply formats them"
    failed=1
  fi
fi

mapfile -t scripts < <(tree_files -name '*.sh')
if [ ${#scripts[@]} -gt 0 ]; then
  if shellcheck -f gcc "${scripts[@]}"; then
    echo "all ${#scripts[@]} shell scripts pass shellcheck"
  else
    failed=1
  fi
fi

# Characters, not bytes, in a UTF-8 locale: the docs hold Cyrillic.
width=100
mapfile -t texts < <(tree_files -name '*.md' -o -path './docs/*.txt' -o -name CMakeLists.txt \
  -o -path './cmake/*' -o -name '*.cmake' -o -name '*.py' -o -name '*.sh' \
  -o -path './.github/workflows/*.yml')
if long=$(LC_ALL=C.UTF-8 grep -n -E "^.{$((width + 1))}" "${texts[@]}"); then
  while IFS= read -r line; do
    text=${line#*:*:}
    echo "${line%"$text"}${#text} characters, more than $width"
  done <<<"$long"
  failed=1
else
  echo "all ${#texts[@]} docs, CMake files and scripts within $width columns"
fi

mapfile -t workflows < <(tree_files -path './.github/workflows/*.yml')
if [ ${#workflows[@]} -gt 0 ]; then
  if [ ! -x "$validator" ]; then
    echo "check_format: no $validator (tools/install_deps.sh installs it)" >&2
    exit 2
  fi
  bad=0
  for f in "${workflows[@]}"; do
    if ! report=$("$validator" "$f" 2>&1); then
      echo "$f: action-validator finds it wrong:"
      # Its report is JSON, a fault often under each of the schema's alternatives: each place
      # and what is wrong there, once.
      python3 -c '
import json, sys
def leaves(errors):
    for e in errors:
        states = e.get("states")
        if states:
            for state in states:
                yield from leaves(state.get("errors", []))
        else:
            yield "  " + (e.get("path") or "/") + ": " + e.get("detail", e.get("title", "?"))
try:
    report = json.loads(sys.stdin.read())
except ValueError:
    sys.exit(1)
print("\n".join(dict.fromkeys(leaves(report.get("errors", [])))))
' <<<"$report" || sed -n '1,40p' <<<"$report"
      bad=$((bad + 1))
    fi
  done
  if [ $bad -gt 0 ]; then failed=1; else echo "all ${#workflows[@]} workflows valid"; fi
fi

exit $failed
