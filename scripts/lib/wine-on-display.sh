#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Run, not sourced, as the command of xvfb-run: wine-on-display.sh PROGRAM.exe [ARGUMENT...].
# Runs the Windows program with its arguments under Wine, in the prefix that $WINEPREFIX names
# (scripts/wine-prefix), on the display that it is started on, then ends the prefix's server:
# Wine's server and desktop stay bound to the display they started on, and the next program is
# to start its own on its own display. Exits with the program's status.
set -euo pipefail
trap 'wineserver -k 2>/dev/null || true' EXIT
wine "$@"
