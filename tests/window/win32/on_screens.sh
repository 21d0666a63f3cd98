#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Opens the window and the results window at 96, 120, 144 and 192 dpi on screens of 1366 x 768
# and 1920 x 1080 (Wine's virtual desktops of those sizes) and checks that both are whole on the
# screen; sets the density back to 96 dpi. With a folder as fourth argument, pictures of each
# screen go there (main-SIZE-DPI.png, results-SIZE-DPI.png), which show only on an X screen at
# least as large: on_screens.sh WINE WINDOW_ON_SCREEN.EXE LISTING [PICTURES]
wine=$1 program=$2 listing=$3 pictures=${4:-}
report=$(mktemp)
failures=0
for size in 1366x768 1920x1080; do
  for dpi in 96 120 144 192; do
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
      >/dev/null 2>&1
    rm -f "$report"
    set --
    [ -n "$pictures" ] && set -- "$(winepath -w "$pictures/main-$size-$dpi.png")" \
      "$(winepath -w "$pictures/results-$size-$dpi.png")"
    # A desktop of its own name each time: Wine keeps a desktop's size while it lives.
    "$wine" explorer "/desktop=brisel-$size-$dpi,$size" "$program" "$(winepath -w "$listing")" \
      "$(winepath -w "$report")" "$@"
    line=$(tr -d '\r' <"$report" 2>/dev/null)
    echo "$size: ${line:-no report}"
    case "$line" in *" whole") ;; *) failures=$((failures + 1)) ;; esac
  done
done
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
rm -f "$report"
[ "$failures" -eq 0 ]
