#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a configured build folder and checks it as Debian and a desktop
# would: lintian finds no error, warning or unexplained informational tag; the AppStream metadata
# validates; every library the programs link is depended on; the programs are stripped and their
# debug symbols are in the -dbgsym package; the manual pages show what they should; and the
# unpacked programs, desktop entry and icons work where a desktop looks for them.
# Usage: debian_package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build_dir=$1
source_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
app_id=org.example.brisel.Brisel

cpack -G DEB -B "$scratch/out" --config "$build_dir/CPackConfig.cmake" > "$scratch/cpack.log" ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/brisel_*_amd64.deb)
[[ $(basename "$deb") =~ ^brisel_[0-9]+\.[0-9]+\.[0-9]+_amd64\.deb$ ]] ||
  fail "package name $(basename "$deb")"
version=$(dpkg-deb -f "$deb" Version)
dbgsym=$scratch/out/brisel-dbgsym_${version}_amd64.ddeb
packages=("$deb")
if [ -f "$dbgsym" ]; then
  packages+=("$dbgsym")
  dpkg -x "$dbgsym" "$scratch/dbgsym"
else
  fail "no debug-symbol package $(basename "$dbgsym")"
fi
dpkg -x "$deb" "$scratch/root"
root=$scratch/root

# lintian, as an ordinary user would run it: as root it warns that it should not be run so, and
# runs as nobody here unless nobody cannot reach the scratch folder. Errors and warnings fail;
# so does an informational tag that packaging/lintian-overrides does not explain.
lintian_run=(lintian --display-info)
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$scratch/lintian-home"
  chown nobody "$scratch/lintian-home"
  chmod 755 "$scratch" "$scratch/out"
  as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups
             env HOME="$scratch/lintian-home" TMPDIR="$scratch/lintian-home")
  if "${as_nobody[@]}" test -r "$deb" -a -w "$scratch/lintian-home"; then
    lintian_run=("${as_nobody[@]}" "${lintian_run[@]}")
  fi
fi
lintian_status=0
"${lintian_run[@]}" "${packages[@]}" > "$scratch/lintian.log" 2>&1 || lintian_status=$?
cat "$scratch/lintian.log"
[ -s "$scratch/lintian.log" ] || echo "lintian: nothing to report"
if grep -q '^[EWI]: ' "$scratch/lintian.log"; then
  fail "lintian reports the tags above (an informational tag may stay only with its reason" \
       "in packaging/lintian-overrides)"
elif [ "$lintian_status" -ne 0 ]; then
  fail "lintian ended with status $lintian_status"
fi

# AppStream: the metadata file itself, and the installed tree around it (its desktop entry).
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net --strict "$metainfo" ||
  fail "the AppStream metadata does not validate"
appstreamcli validate-tree --no-net --strict "$root" > "$scratch/tree.log" 2>&1 ||
  { cat "$scratch/tree.log"; fail "the installed tree does not validate for AppStream"; }
grep -q "<release version=\"$version\"" "$metainfo" ||
  fail "the AppStream metadata has no release $version"
# What a software centre shows beyond what the validator requires.
for element in '<project_license>GPL-3.0-or-later</project_license>' '<metadata_license>' \
               '<summary>' '<description>' '<category>' '<content_rating type="oars-' \
               '<screenshot type="default">' '/brisel-window.png</image>'; do
  grep -qF "$element" "$metainfo" || fail "the AppStream metadata lacks $element"
done

# The changelog's newest entry is this version, and is dated as the metadata's release.
gzip -dc "$root/usr/share/doc/brisel/changelog.gz" > "$scratch/changelog"
changelog_version=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's newest entry is $changelog_version, the package $version"
release_date=$(date -u -d "$(dpkg-parsechangelog -l "$scratch/changelog" -S Date)" +%F)
grep -q "<release version=\"$version\" date=\"$release_date\"" "$metainfo" ||
  fail "the AppStream release $version is not dated $release_date as in the changelog"

# Every library a program links is in Depends (dpkg-shlibdeps silently skips one that no package
# describes), and so are the fonts the window names.
depends=$(dpkg-deb -f "$deb" Depends)
depended=" $(sed -E 's/\([^)]*\)//g; s/[,|]/ /g' <<< "$depends" | tr -s ' ') "
[[ $depended == *" fonts-liberation "* ]] || fail "Depends lacks fonts-liberation: $depends"
libraries=$(for program in "$root"/usr/bin/*; do readelf -d "$program"; done |
  sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u)
[ -n "$libraries" ] || fail "the programs link no shared library"
ldconfig -p > "$scratch/ldconfig"
declare -A library_path
for library in $libraries; do
  library_path[$library]=$(awk -v lib="$library" '$1 == lib && /x86-64/ { print $NF; exit }' \
    "$scratch/ldconfig")
done
# dpkg knows a library by one of the names that the merged /usr gives it: ask for all at once.
candidates=()
for path in "${library_path[@]}"; do
  [ -n "$path" ] || continue
  for name in "$path" "$(readlink -f "$path")"; do
    candidates+=("/usr${name#/usr}" "${name#/usr}")
  done
done
dpkg-query -S "${candidates[@]}" 2> /dev/null |
  sed -nE 's/^([^ :]+)(:[a-z0-9]+)?: /\1 /p' > "$scratch/owners" || true
for library in $libraries; do
  path=${library_path[$library]}
  [ -n "$path" ] || { fail "a program links $library, which is not installed"; continue; }
  real=$(readlink -f "$path")
  owner=$(awk -v a="${path#/usr}" -v b="${real#/usr}" \
    '{ p = $2; sub(/^\/usr/, "", p) } p == a || p == b { print $1; exit }' "$scratch/owners")
  if [ -z "$owner" ]; then
    fail "a program links $library, which no installed Debian package provides"
  elif [[ $depended != *" $owner "* ]]; then
    fail "a program links $library of $owner, missing from Depends: $depends"
  fi
done

# Stripped programs; their symbols are in the -dbgsym package under their build ids.
for program in brisel brisel-table; do
  binary=$root/usr/bin/$program
  [ -x "$binary" ] || { fail "usr/bin/$program missing or not executable"; continue; }
  sections=$(readelf -S -W "$binary")
  grep -qE '\.(symtab|debug_info|comment) ' <<< "$sections" &&
    fail "usr/bin/$program keeps symbols, debug information or the compiler's note"
  build_id=$(readelf -n "$binary" | sed -n 's/.*Build ID: //p')
  debug_file=$scratch/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
  readelf -S -W "$debug_file" 2>/dev/null | grep -q '\.symtab ' ||
    fail "the debug symbols of $program are not in the -dbgsym package"
done

# The manual pages: each command-line program's shows every option of its --help; the
# window's shows the three steps and where the user's guide is.
man_page() {
  MANWIDTH=200 LC_ALL=C.UTF-8 man --warnings -l "$1" 2> "$scratch/man.err" | sed 's/‐/-/g'
}
for binary in "$root"/usr/bin/*; do
  program=$(basename "$binary")
  [ "$program" != brisel ] || continue
  page=$(man_page "$root/usr/share/man/man1/$program.1.gz")
  [ -s "$scratch/man.err" ] &&
    { cat "$scratch/man.err"; fail "man reports problems in $program.1"; }
  options=$(QT_QPA_PLATFORM=offscreen "$binary" --help |
    grep -oE '^ +(-[a-z], )?--[a-z-]+' | tr -d ' ')
  [ -n "$options" ] || fail "no options found in $program --help"
  for option in $options; do
    grep -qF -- "${option##*,}" <<< "$page" || fail "man $program does not show $option"
  done
  grep -q "$program $version" <<< "$page" || fail "man $program is not of version $version"
done
window_page=$(man_page "$root/usr/share/man/man1/brisel.1.gz")
[ -s "$scratch/man.err" ] && { cat "$scratch/man.err"; fail "man reports problems in brisel.1"; }
for text in "Load File" "Create Table" "Save Table" "Copy to Clipboard" "FILES" \
            "/usr/share/doc/brisel/README.md.gz" "Brisel $version"; do
  grep -qF "$text" <<< "$window_page" || fail "man brisel does not show \"$text\""
done
[ -f "$root/usr/share/doc/brisel/README.md.gz" ] || fail "the README is not where the pages say"

# The desktop entry, its program and its icons where a desktop looks for them.
entry=$root/usr/share/applications/$app_id.desktop
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Name=Brisel' "$entry" || fail "desktop entry is not named Brisel"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the AppStream metadata does not launch $app_id.desktop"
exec_line=$(sed -n '1,/^\[Desktop Action/s/^Exec=//p' "$entry")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
# A package built with the page installs it, and the entry's action opens it in the browser;
# one built without has neither.
if grep -q '^BRISEL_WEB_PAGE:FILEPATH=.' "$build_dir/CMakeCache.txt"; then
  [ -s "$root/usr/share/brisel/brisel.html" ] || fail "the page is not installed"
  grep -qx 'Actions=browser;' "$entry" || fail "the desktop entry offers no action"
  page_line=$(sed -n '/^\[Desktop Action browser\]/,$s/^Exec=//p' "$entry")
  [ "$page_line" = "xdg-open /usr/share/brisel/brisel.html" ] ||
    fail "the browser action runs \"$page_line\""
else
  [ ! -e "$root/usr/share/brisel/brisel.html" ] || fail "a page is installed"
  ! grep -q '^Actions=' "$entry" || fail "the desktop entry offers an action without the page"
fi
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 32 64 128; do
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
