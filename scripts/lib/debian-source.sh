# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that build a library from Debian's own sources.
#
# debian_source_dir PACKAGE DEST unpacks Debian's source package PACKAGE under DEST, in a folder
# named PACKAGE-VERSION (the version without its epoch), and prints the folder; one unpacked
# before is reused. The version is the one of the installed binary packages built from PACKAGE
# where there are any, otherwise the newest in the archive (or any folder unpacked before).
# Sources are fetched with an apt configuration of its own in DEST/apt: a sources list holding a
# deb-src entry for each deb entry of the machine's release (its address, components and keys as
# the machine configures them), and its own lists and cache. Nothing under /etc/apt changes.
# Needs dpkg-source (dpkg-dev); apt's messages go to standard error.

# Writes the deb-src entries that mirror the machine's deb entries for its release (the suites
# named after the release, -updates and -security among them) into the sources list $1 and the
# folder of source parts $2, one-line entries to the list and deb822 ones to the folder.
debian_source_write_sources() {
  local list=$1 parts=$2 release machine_list machine_parts
  release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  eval "$(apt-config shell machine_list Dir::Etc::SourceList/f machine_parts Dir::Etc::SourceParts/d)"
  local sources=() lists=()
  [ -e "$machine_list" ] && lists+=("$machine_list")
  for file in "$machine_parts"*.list; do [ -e "$file" ] && lists+=("$file"); done
  for file in "$machine_parts"*.sources; do [ -e "$file" ] && sources+=("$file"); done

  mkdir -p "$parts"
  # deb822 stanzas, separated by blank lines: each enabled one of type deb keeps its address,
  # components and keys, and is given type deb-src and the suites of the release alone.
  for file in "${sources[@]}"; do cat "$file" && echo; done | awk -v release="$release" '
    BEGIN { RS = ""; FS = "\n" }
    {
      types = ""; suites = ""; enabled = "yes"; kept = ""; dropping = 0
      for (i = 1; i <= NF; i++) {
        line = $i
        if (line ~ /^#/) continue
        if (line ~ /^[ \t]/) { if (!dropping) kept = kept "\n" line; continue }
        key = tolower(line); sub(/:.*/, "", key)
        value = line; sub(/^[^:]*:[ \t]*/, "", value)
        dropping = key == "types" || key == "suites" || key == "enabled"
        if (key == "types") types = value
        else if (key == "suites") suites = value
        else if (key == "enabled") enabled = tolower(value)
        else kept = kept "\n" line
      }
      n = split(suites, suite, /[ \t]+/); ours = ""
      for (i = 1; i <= n; i++)
        if (suite[i] == release || index(suite[i], release "-") == 1) ours = ours " " suite[i]
      if (enabled != "no" && (" " types " ") ~ / deb / && ours != "")
        printf "Types: deb-src\nSuites:%s%s\n\n", ours, kept
    }' >"$parts/machine.sources"
  # One-line entries: "deb [options] URI suite components...".
  for file in "${lists[@]}"; do cat "$file"; done | awk -v release="$release" '
    $1 == "deb" {
      suite = 2
      if ($2 ~ /^\[/) { while (suite <= NF && $suite !~ /\]$/) suite++; suite++ }
      suite++
      if ($suite == release || index($suite, release "-") == 1) { $1 = "deb-src"; print }
    }' >"$list"
  if [ ! -s "$list" ] && [ ! -s "$parts/machine.sources" ]; then
    echo "debian_source_dir: no apt source of the release $release to fetch sources from" >&2
    return 1
  fi
}

debian_source_dir() {
  local package=$1 dest=$2
  if ! command -v dpkg-source >/dev/null; then
    echo "debian_source_dir: dpkg-source is missing (Debian package dpkg-dev)" >&2
    return 1
  fi
  mkdir -p "$dest" && dest=$(cd "$dest" && pwd) || return 1
  local apt=$dest/apt
  local options=(
    -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
  )

  # The version that the installed binary packages of PACKAGE were built from, if any.
  local version
  version=$(dpkg-query -W -f='${db:Status-Abbrev}\t${source:Package}\t${source:Version}\n' \
    2>/dev/null | awk -F '\t' -v package="$package" '$1 ~ /^ii/ && $2 == package { print $3; exit }')
  if [ -n "$version" ]; then
    if [ -d "$dest/$package-${version#*:}" ]; then
      echo "$dest/$package-${version#*:}"
      return
    fi
  else
    local found
    found=$(find "$dest" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | sort -V | tail -n 1)
    if [ -n "$found" ]; then
      echo "$found"
      return
    fi
  fi

  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  # The lists are fetched anew when they lack the version wanted (or, without one, the package).
  local wanted="Package: $package"
  [ -n "$version" ] && wanted="Version: $version"
  if ! apt-cache "${options[@]}" showsrc --only-source "$package" 2>/dev/null |
    grep -qxF "$wanted"; then
    debian_source_write_sources "$apt/sources.list" "$apt/sources.list.d" || return 1
    apt-get "${options[@]}" update -q >&2 || return 1
  fi

  # Fetched and unpacked beside the folder, then moved into place whole: an interrupted run
  # leaves no half-unpacked folder to be taken for a finished one.
  local fetch unpacked
  fetch=$(mktemp -d "$dest/.fetch-$package.XXXXXX")
  # apt downloads as its own user where there is one, into a folder that user may write.
  if [ "$(id -u)" = 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$fetch"; fi
  if ! (cd "$fetch" && apt-get "${options[@]}" source -q "$package${version:+=$version}" >&2); then
    rm -rf "$fetch"
    echo "debian_source_dir: cannot fetch the source package $package${version:+ $version}" >&2
    return 1
  fi
  unpacked=$(find "$fetch" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  if [ -z "$unpacked" ]; then
    rm -rf "$fetch"
    echo "debian_source_dir: the source package $package unpacked into no folder" >&2
    return 1
  fi
  # The folder is named after the whole version (without its epoch), Debian's revision
  # included, so that a build made from another revision's folder is told apart.
  local fetched folder
  fetched=$(sed -n 's/^Version: *//p' "$fetch"/*.dsc | head -n 1)
  folder=$dest/$package-${fetched#*:}
  rm -rf "$folder" && mv "$unpacked" "$folder" || return 1
  rm -rf "$fetch"
  echo "$folder"
}
