#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The deb-src entries that scripts/lib/debian-source.sh derives from a machine's apt sources, for
# a table of machine configurations (read through APT_CONFIG, so the machine's own stays out of
# it), and the reuse of folders already unpacked, which needs no network.
# Usage: debian_source_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
. "$source_dir/scripts/lib/debian-source.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
release=$(. /etc/os-release && echo "$VERSION_CODENAME")

# check NAME DEB822-SOURCES ONE-LINE-LIST EXPECTED-SOURCES EXPECTED-LIST: R in a text stands for
# the machine's release.
check() {
  local name=$1 machine=$scratch/$1
  mkdir -p "$machine/parts" "$machine/out"
  printf '%s' "${2//@R/$release}" >"$machine/parts/machine.sources"
  printf '%s' "${3//@R/$release}" >"$machine/list"
  printf 'Dir::Etc::SourceList "%s";\nDir::Etc::SourceParts "%s/";\n' "$machine/list" \
    "$machine/parts" >"$machine/apt.conf"
  if ! APT_CONFIG=$machine/apt.conf debian_source_write_sources "$machine/out/sources.list" \
    "$machine/out/parts" 2>"$machine/err"; then
    fail "$name: no entries derived: $(cat "$machine/err")"
    return
  fi
  local expected_sources=${4//@R/$release} expected_list=${5//@R/$release}
  [ "$(cat "$machine/out/parts/machine.sources")" = "$expected_sources" ] ||
    fail "$name: deb822 entries"$'\n'"$(cat "$machine/out/parts/machine.sources")"
  [ "$(cat "$machine/out/sources.list")" = "$expected_list" ] ||
    fail "$name: one-line entries"$'\n'"$(cat "$machine/out/sources.list")"
}

debian=$'URIs: http://archive.example/debian\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg'

check release-and-its-updates \
  "Types: deb"$'\n'"Suites: @R @R-updates"$'\n'"$debian"$'\n' "" \
  "Types: deb-src"$'\n'"Suites: @R @R-updates"$'\n'"$debian" ""
check security-archive-of-its-own \
  $'Types: deb\nURIs: http://security.example/debian-security\nSuites: @R-security\nComponents: main\n' "" \
  $'Types: deb-src\nSuites: @R-security\nURIs: http://security.example/debian-security\nComponents: main' ""
check other-suites-of-an-entry-dropped \
  "Types: deb"$'\n'"Suites: nodistro @R"$'\n'"$debian"$'\n' "" \
  "Types: deb-src"$'\n'"Suites: @R"$'\n'"$debian" ""
check third-party-archive-left-out \
  "Types: deb"$'\n'"Suites: @R"$'\n'"$debian"$'\n\n'"Types: deb"$'\n'"URIs: http://nodes.example/node"$'\n'"Suites: nodistro"$'\n'"Components: main"$'\n' "" \
  "Types: deb-src"$'\n'"Suites: @R"$'\n'"$debian" ""
check disabled-entry-left-out \
  "Types: deb"$'\n'"Enabled: no"$'\n'"Suites: @R"$'\n'"URIs: http://off.example/debian"$'\n\n'"Types: deb"$'\n'"Suites: @R"$'\n'"$debian"$'\n' "" \
  "Types: deb-src"$'\n'"Suites: @R"$'\n'"$debian" ""
check deb-and-deb-src-give-one-entry \
  "Types: deb deb-src"$'\n'"Suites: @R"$'\n'"$debian"$'\n' "" \
  "Types: deb-src"$'\n'"Suites: @R"$'\n'"$debian" ""
check comments-and-inline-key-kept-whole \
  "# the main archive"$'\n'"Types: deb"$'\n'"Suites: @R"$'\n'"Signed-By:"$'\n'" -----BEGIN PGP PUBLIC KEY BLOCK-----"$'\n'" ."$'\n'" -----END PGP PUBLIC KEY BLOCK-----"$'\n'"URIs: http://archive.example/debian"$'\n' "" \
  "Types: deb-src"$'\n'"Suites: @R"$'\n'"Signed-By:"$'\n'" -----BEGIN PGP PUBLIC KEY BLOCK-----"$'\n'" ."$'\n'" -----END PGP PUBLIC KEY BLOCK-----"$'\n'"URIs: http://archive.example/debian" ""
check one-line-entries-with-options \
  "" $'deb [arch=amd64 signed-by=/k.gpg] http://archive.example/debian @R main contrib\ndeb-src http://archive.example/debian @R main\n# deb http://old.example/debian @R main\ndeb http://nodes.example/node nodistro main\ndeb http://security.example/debian-security @R-security main\n' \
  "" $'deb-src [arch=amd64 signed-by=/k.gpg] http://archive.example/debian @R main contrib\ndeb-src http://security.example/debian-security @R-security main'

# A machine with no archive of its release has nothing to fetch from, and says so.
mkdir -p "$scratch/none/parts"
printf 'deb http://nodes.example/node nodistro main\n' >"$scratch/none/list"
printf 'Dir::Etc::SourceList "%s";\nDir::Etc::SourceParts "%s/";\n' "$scratch/none/list" \
  "$scratch/none/parts" >"$scratch/none/apt.conf"
if APT_CONFIG=$scratch/none/apt.conf debian_source_write_sources "$scratch/none/sources.list" \
  "$scratch/none/out" 2>"$scratch/none/err"; then
  fail "no archive of the release: passed"
elif ! grep -q "no apt source of the release" "$scratch/none/err"; then
  fail "no archive of the release: $(cat "$scratch/none/err")"
fi

# A source package of which no binary is installed, unpacked before, is reused as it is.
mkdir -p "$scratch/dest/brisel-test-source-1.0/debian"
folder=$(debian_source_dir brisel-test-source "$scratch/dest")
[ "$folder" = "$scratch/dest/brisel-test-source-1.0" ] || fail "unpacked folder not reused: $folder"

# A source package whose binaries are installed (zlib, which dpkg itself needs) is reused from
# the folder of that version, named without its epoch, and only from that one.
zlib=$(dpkg-query -W -f='${source:Version}' zlib1g)
mkdir -p "$scratch/dest/zlib-0.1-1" "$scratch/dest/zlib-${zlib#*:}"
folder=$(debian_source_dir zlib "$scratch/dest")
[ "$folder" = "$scratch/dest/zlib-${zlib#*:}" ] || fail "installed version's folder not reused: $folder"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "debian-source: all cases passed"
