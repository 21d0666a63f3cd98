#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Brisel's Windows installer under Wine in a fresh prefix, checks what it made, uninstalls
# it and checks that nothing of it is left; then runs the portable zip from an unpacked folder.
# Usage: windows_installer_test.sh SETUP.EXE ZIP LINUX-BRISEL-TABLE
# Wine runs as an administrator, so a plain /S installs for all users, and /CurrentUser is given
# for the per-user install.
set -euo pipefail
setup=$(realpath "$1")
zip=$(realpath "$2")
linux_table=$(realpath "$3")
root=$(cd "$(dirname "$0")/../.." && pwd)
example=$root/examples/chipmunks.txt
started=$SECONDS

work=$(mktemp -d)
# No Mono or Gecko: nothing here needs them, and Wine would ask to download them. No menu
# builder, which would copy the shortcuts into the machine's own menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
finish() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

. "$root/scripts/wine-prefix"
prepare_wine_prefix "$work/prefix"
drive_c=$WINEPREFIX/drive_c
# Wine links the user's Desktop and Documents to the home folder: made real folders of the prefix,
# the shortcuts stay inside it.
for link in "$drive_c/users/$(id -un)"/*; do
  if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
done
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brisel'
user_uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brisel'

# Everything in the prefix that is not a temporary file, and every registry line naming Brisel.
snapshot() {
  wineserver -w
  (cd "$drive_c" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune -o -print |
    grep -iv '/temp/' | sort)
  grep -ih 'brisel' "$WINEPREFIX"/*.reg || true
}
# The value $2 of key $1, as reg query prints it.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name {
    $1 = ""; $2 = ""; sub(/^  /, ""); print }'
}
user_path() {
  wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' | grep -i ' path ' || true
}
windows_path() {
  winepath -w "$1" 2>/dev/null
}

expected=$work/expected.brs
"$linux_table" -o "$expected" "$example"
# Converts the installed example listing with the brisel-table.exe in folder $1.
check_table() {
  local folder=$1 got=$work/got.brs
  rm -f "$got"
  if ! wine "$folder/brisel-table.exe" -o "$(windows_path "$got")" \
      "$(windows_path "$folder/examples/chipmunks.txt")" 2>"$work/table.err"; then
    fail "brisel-table.exe in $folder failed: $(cat "$work/table.err")"
  elif ! cmp -s "$expected" "$got"; then
    fail "brisel-table.exe in $folder made another table than the Linux build"
  fi
}

# Starts brisel.exe in folder $1 on a virtual display and waits for its window.
check_window() {
  local folder=$1
  wineserver -k 2>/dev/null || true
  if ! xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
      wine "$1" & program=$!
      for _ in $(seq 100); do
        if xwininfo -root -tree | grep -q "\"Brisel (Vers\."; then found=1; break; fi
        sleep 0.2
      done
      kill "$program" 2>/dev/null; wineserver -k 2>/dev/null
      [ -n "${found:-}" ]' _ "$folder/brisel.exe"; then
    fail "brisel.exe in $folder showed no window"
  fi
}

# With brisel.exe of the installation in folder $1 running, runs the installer $2 silently and
# the uninstaller of that folder silently in place (_?=, so that its exit status comes back), and
# prints the two exit statuses; then ends the program.
statuses_while_running() {
  local folder=$1 setup=$2
  wineserver -k 2>/dev/null || true
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
      folder=$1 setup=$2 windows_folder=$3
      wine "$folder/brisel.exe" & program=$!
      for _ in $(seq 100); do
        if xwininfo -root -tree | grep -q "\"Brisel (Vers\."; then found=1; break; fi
        sleep 0.2
      done
      [ -n "${found:-}" ] || echo "no window"
      wine "$setup" /S; echo "setup $?"
      # _?= takes the rest of the command line unquoted, as /D= does.
      read -r -a words <<<"_?=$windows_folder"
      wine "$folder/Uninstall.exe" /S /AllUsers "${words[@]}"; echo "uninstall $?"
      kill "$program" 2>/dev/null; wineserver -k 2>/dev/null
      true' _ "$folder" "$setup" "$(windows_path "$folder")"
}

before=$(snapshot)
# A PATH of the user's own, whose entries and variables the installer must keep.
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\Tools;%USERPROFILE%\bin' /f >/dev/null
path_before=$(user_path)

echo "Installing for all users, silently"
wine "$setup" /S
folder=$drive_c/Program\ Files/Brisel
for file in brisel.exe brisel-table.exe README.html LICENSE.txt examples/chipmunks.txt Uninstall.exe; do
  [ -e "$folder/$file" ] || fail "not installed: $folder/$file"
done
[ -e "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brisel.lnk" ] ||
  fail "no Start menu entry Brisel for all users"
# The guide is for Windows users, one file with its pictures in it.
guide=$folder/README.html
grep -q 'src="data:image/png;base64,' "$guide" || fail "the guide has no pictures in it"
grep -q 'src="docs/' "$guide" && fail "the guide links pictures that are not shipped"
grep -qiE 'debian|apt-get|apt install|bash scripts' "$guide" && fail "the guide tells of Debian's set-up"
grep -q 'brisel-table' "$guide" || fail "the guide does not tell of brisel-table"
find "$drive_c" -ipath '*desktop/brisel.lnk' | grep -q . && fail "a desktop shortcut that was not chosen"
declare -A values=(
  [DisplayName]=Brisel [Publisher]="The Brisel developers" [HelpLink]=https://brisel.example.org
  [DisplayVersion]=$(basename "$setup" | sed -n 's/^Brisel-\(.*\)-setup\.exe$/\1/p')
  [InstallLocation]='C:\Program Files\Brisel'
)
for name in "${!values[@]}"; do
  got=$(reg_value "$uninstall_key" "$name")
  [ "$got" = "${values[$name]}" ] || fail "uninstall value $name is '$got', not '${values[$name]}'"
done
icon=$(reg_value "$uninstall_key" DisplayIcon)
[ -e "$(winepath -u "${icon%,0}" 2>/dev/null)" ] || fail "DisplayIcon $icon names no file"
size=$(reg_value "$uninstall_key" EstimatedSize)
[ $((size)) -gt 0 ] || fail "EstimatedSize is '$size'"
check_table "$folder"
check_window "$folder"

echo "Installing and uninstalling while Brisel runs: both refuse, with exit status 2"
installed=$(cd "$folder" && find . | sort)
statuses=$(statuses_while_running "$folder" "$setup")
[ "$statuses" = "$(printf 'setup 2\nuninstall 2')" ] ||
  fail "with brisel.exe running, setup and uninstall gave: $statuses"
[ "$(cd "$folder" && find . | sort)" = "$installed" ] ||
  fail "files changed while brisel.exe ran: $(diff <(echo "$installed") <(cd "$folder" && find . | sort))"
[ "$(reg_value "$uninstall_key" DisplayName)" = Brisel ] ||
  fail "the uninstall entry went while brisel.exe ran"
[ -e "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brisel.lnk" ] ||
  fail "the Start menu entry went while brisel.exe ran"

echo "Installing again, into a folder given with /D=: the first folder goes"
# /D= takes the rest of the command line unquoted; Wine would quote one argument with a space.
wine "$setup" /S '/D=C:\Brisel' tools
[ -e "$folder" ] && fail "the older installation's folder is left: $(ls -R "$folder")"
[ -e "$drive_c/Brisel tools/brisel-table.exe" ] || fail "/D= did not pick the folder"
[ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\Brisel tools' ] ||
  fail "InstallLocation does not follow /D="

echo "Uninstalling silently"
quiet=$(reg_value "$uninstall_key" QuietUninstallString)
eval "wine $(echo "$quiet" | sed 's/\\/\\\\/g')"
wineserver -w
after=$(snapshot)
[ "$before" = "$after" ] || fail "left after uninstalling: $(diff <(echo "$before") <(echo "$after") | grep '^>')"

echo "Installing for the current user, with a desktop shortcut and the PATH entry"
wine "$setup" /S /CurrentUser /DesktopShortcut /AddToPath
folder=$(find "$drive_c/users" -maxdepth 6 -type d -path '*/AppData/Local/Programs/Brisel' | head -n 1)
if [ -z "$folder" ]; then
  fail "nothing installed under the user's AppData\\Local\\Programs"
else
  check_table "$folder"
  windows_folder=$(windows_path "$folder")
  user_path | grep -qiF "$windows_folder" || fail "the PATH does not hold $windows_folder"
  [ "$(reg_value "$user_uninstall_key" DisplayName)" = Brisel ] || fail "no uninstall entry for the user"
  [ -n "$(find "$drive_c/users" -ipath '*Start Menu/Programs/Brisel.lnk')" ] ||
    fail "no Start menu entry Brisel for the user"
  [ -n "$(find "$drive_c/users" -ipath '*desktop/brisel.lnk')" ] || fail "no desktop shortcut"
  wine "$folder/Uninstall.exe" /S /CurrentUser
  wineserver -w
  # The folder of every user's programs stays, as Windows keeps it.
  after=$(snapshot | grep -v '^\./users/[^/]*/AppData/Local/Programs$')
  [ "$before" = "$after" ] ||
    fail "left after uninstalling: $(diff <(echo "$before") <(echo "$after") | grep '^>')"
  [ "$(user_path)" = "$path_before" ] || fail "the PATH is '$(user_path)', not '$path_before' as before"
fi

echo "Running the portable zip from an unpacked folder"
unpacked="$drive_c/Unpacked here"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
folder=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
for file in brisel.exe brisel-table.exe README.html LICENSE.txt examples/chipmunks.txt; do
  [ -e "$folder/$file" ] || fail "not in the zip: $file"
done
check_table "$folder"
check_window "$folder"

echo "Installer test: $((SECONDS - started)) s, $failures failures"
[ "$failures" -eq 0 ]
