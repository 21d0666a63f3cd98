#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What an X program reads of a copy that brisel.exe made under Wine: the table decoded from
# Windows-1252 as UTF-8, with Wine's LF line ends. Wine's desktop process takes the X selection
# a moment after the copy, so the check asks again for up to ten seconds.
# clipboard_from_x.sh WINE WINDOW_COPY.EXE
"$1" "$2" || exit 1
expected=$(printf 'Caf\303\251\t\342\202\254\t\342\200\234quoted\342\200\235\nsecond')
tries=0
while [ $tries -lt 100 ]; do
  read=$(xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null) && [ "$read" = "$expected" ] &&
    exit 0
  tries=$((tries + 1))
  sleep 0.1
done
echo "X programs read: $read"
echo "expected:        $expected"
exit 1
