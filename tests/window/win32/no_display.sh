#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# brisel.exe started where no window can open (Wine without a display) says why in one line on
# standard error and ends with status 1: no_display.sh WINE BRISEL.EXE
output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" "$2" 2>&1)
status=$?
echo "$output"
if [ "$status" -ne 1 ]; then
  echo "ended with status $status, not 1"
  exit 1
fi
if ! echo "$output" | grep -q '^cannot open a window: .'; then
  echo "no line saying why"
  exit 1
fi
