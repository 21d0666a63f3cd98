#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C++ file that git tracks is laid out as clang-format 14 lays it out with the
# tree's .clang-format, and names each one that is not (`clang-format-14 -i FILE` formats it).
# It first checks itself: a misformatted text must fail and its formatted form pass, so that a
# clang-format that never finds the style, or never fails, cannot pass a tree unchecked.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup format
format=(clang-format-14 --style=file --dry-run --Werror)

# Read from standard input as a file of the tree, so that the tree's .clang-format applies.
misformatted=$'#include <vector>\nint  twice( int x ){return 2*x;}\n'
if printf '%s' "$misformatted" | "${format[@]}" --assume-filename=table/check.cpp 2>/dev/null
then
  echo "format: clang-format passed a misformatted text; the check cannot be trusted" >&2
  exit 1
fi
formatted=$(printf '%s' "$misformatted" | clang-format-14 --style=file --assume-filename=table/check.cpp)
if ! printf '%s\n' "$formatted" | "${format[@]}" --assume-filename=table/check.cpp; then
  echo "format: clang-format failed its own output; the check cannot be trusted" >&2
  exit 1
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.cc' '*.hpp' '*.c')
if [ ${#files[@]} -eq 0 ]; then
  echo "format: git tracks no C++ file here" >&2
  exit 1
fi
# One clang-format for all: it names each place it would change as FILE:LINE:COLUMN.
status=0
report=$("${format[@]}" "${files[@]}" 2>&1) || status=$?
counts=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
  <<<"$report" | sort | uniq -c)
echo "format: ${#files[@]} files checked"
if [ -n "$counts" ]; then
  echo "format: not formatted with the tree's .clang-format (places to change, file;" \
    "clang-format-14 -i FILE formats it):" >&2
  echo "$counts" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "$report" >&2
  exit 1
fi
