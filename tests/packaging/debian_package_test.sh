#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a configured build folder, unpacks it into a scratch root and
# checks that a desktop finds everything where it looks: the programs, a valid desktop entry
# whose icon resolves in the hicolor theme, and a window that starts.
# Usage: debian_package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build_dir=$1
source_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack -G DEB -B "$scratch/out" --config "$build_dir/CPackConfig.cmake" > "$scratch/cpack.log" ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/brisel_*_amd64.deb)
[[ $(basename "$deb") =~ ^brisel_[0-9]+\.[0-9]+\.[0-9]+_amd64\.deb$ ]] || fail "package name $(basename "$deb")"
dpkg -x "$deb" "$scratch/root"
root=$scratch/root

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqscintilla2-qt6 fonts-liberation; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

for program in brisel brisel-table; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program missing or not executable"
done

entry=$root/usr/share/applications/brisel.desktop
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Name=Brisel' "$entry" || fail "desktop entry is not named Brisel"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 32; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || { fail "no ${size}x${size} icon named $icon"; continue; }
  file "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not a $size x $size PNG"
done

table=$("$root/usr/bin/brisel-table" "$source_dir/examples/chipmunks.txt" | od -An -tx1)
expected=$(od -An -tx1 < "$source_dir/examples/chipmunks.brs")
[ "$table" = "$expected" ] || fail "the packaged brisel-table gives another table"

# The window keeps running until it is closed: still running after a few seconds means it
# started.
status=0
QT_QPA_PLATFORM=offscreen timeout 4 "$root/usr/bin/$exec_line" > "$scratch/window.log" 2>&1 ||
  status=$?
[ "$status" -eq 124 ] || { cat "$scratch/window.log"; fail "the window ended with status $status"; }

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package $(basename "$deb"): all checks passed"
