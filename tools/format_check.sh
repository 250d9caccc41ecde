#!/usr/bin/env bash
# Fails when a C or C++ source of the project is not laid out as .clang-format says, and
# shows how clang-format would lay it out.
#   bash tools/format_check.sh          check every tracked source
#   bash tools/format_check.sh --fix    rewrite them in place instead
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 2
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null 2>&1; then
  echo "format_check: $format not found (Debian package clang-format)" >&2
  exit 2
fi
# The tracked sources when this is a git checkout, every source under the code's folders
# otherwise (a source tarball).
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git -C "$root" ls-files '*.c' '*.cpp' '*.h' | grep -v node_modules)
else
  mapfile -t files < <(find src tests tools bench fuzz web -name node_modules -prune -o \
                        -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
  exit $?
fi
bad=0
for file in "${files[@]}"; do
  if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "format_check: $file is not laid out as .clang-format says; clang-format would change:" >&2
    "$format" "$file" | diff -u "$file" - | head -n 40 >&2
    bad=1
  fi
done
if [ $bad -ne 0 ]; then
  echo "format_check: run 'bash tools/format_check.sh --fix' and look at the result" >&2
  exit 1
fi
echo "format_check: ${#files[@]} sources laid out as .clang-format says"
