#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs window tests with Wine set to another monitor density, and sets it back to 96 dpi:
# at_density.sh DPI WINE TEST.EXE GTEST-FILTER
dpi=$1 wine=$2 test=$3 filter=$4
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
"$wine" "$test" --gtest_filter="$filter"
status=$?
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
exit $status
