#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Kills saves at random moments and checks what each kill leaves: the file holds its whole old or
# whole new content, or its old content stands whole in the copy NAME~ beside it; hard links stay
# one file; and the next save removes whatever temporary file a kill left.
#   kills_during_saves.sh [--named] PROBE [KILLS [SEED]]
# KILLS saves of each kind (a file with a second hard link, a plain file; whole and streamed) are
# killed, 60 unless given; the seed of the random moments is printed, so that a run can be
# repeated. With --named the saves make named temporary files only.
set -euo pipefail
named=()
if [ "$1" = --named ]; then
  named=(--named)
  shift
fi
probe=$(realpath "$1")
kills=${2:-60}
seed=${3:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
echo "seed $seed, $kills kills of each kind${named:+, named temporary files}"
RANDOM=$seed

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"

old_piece=$(printf 'old table line %04d\r\n' 1)
new_piece=$(printf 'NEW TABLE LINE, LONGER %04d\r\n' 2)
old_copies=100000  # about 2 MB
new_copies=150000  # about 4 MB

# The expected contents, to compare with.
"$probe" old.expected "$old_piece" "$old_copies"
"$probe" new.expected "$new_piece" "$new_copies"

failures=0
fail() {
  echo "FAIL (kill $1, $2): $3"
  failures=$((failures + 1))
}

# The old content again, in place, so that the links stay.
restore() {
  cat old.expected > one.brs
  rm -f one.brs~
}

# A save that is not killed, timed, sets how late a kill may come.
prepare() {
  rm -f one.brs two.brs one.brs~
  cp old.expected one.brs
  if [ "$1" = linked ]; then ln one.brs two.brs; fi
}

for kind in linked plain; do
  for way in whole streamed; do
    prepare "$kind"
    start=$(date +%s%N)
    "$probe" "${named[@]}" one.brs "$new_piece" "$new_copies" "$way"
    took=$((($(date +%s%N) - start) / 1000))  # microseconds
    cmp -s one.brs new.expected || fail 0 "$kind $way" "an unkilled save did not write the new content"
    restore
    kept=0 left=0
    for ((kill = 1; kill <= kills; ++kill)); do
      delay=$(((RANDOM * 32768 + RANDOM) % (took + took / 4 + 1)))
      "$probe" "${named[@]}" one.brs "$new_piece" "$new_copies" "$way" 2>/dev/null &
      pid=$!
      sleep "$(printf '0.%06d' "$delay")" 2>/dev/null || sleep 0
      kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      if cmp -s one.brs old.expected || cmp -s one.brs new.expected; then
        :
      elif [ -e one.brs~ ] && cmp -s one.brs~ old.expected; then
        kept=$((kept + 1))
      else
        fail "$kill" "$kind $way" "one.brs holds neither table, and no whole copy of the old one stands beside it ($(stat -c %s one.brs) bytes)"
      fi
      if [ "$kind" = linked ] && [ "$(stat -c %i one.brs)" != "$(stat -c %i two.brs)" ]; then
        fail "$kill" "$kind $way" "the hard link was split"
        prepare "$kind"
      fi
      if compgen -G '.brisel-*.tmp' >/dev/null; then left=$((left + 1)); fi
      restore
    done
    # The next save in the folder removes what the kills left.
    "$probe" "${named[@]}" one.brs "$new_piece" 1 "$way"
    leftovers=$(ls -A | grep -v -x -e one.brs -e two.brs -e old.expected -e new.expected || true)
    if [ -n "$leftovers" ]; then fail end "$kind $way" "left behind: $leftovers"; fi
    echo "$kind $way: $kills kills, $kept with the old content in one.brs~, $left left a temporary file"
  done
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failures (seed $seed)"
  exit 1
fi
