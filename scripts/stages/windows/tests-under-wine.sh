#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the Windows build's tests under Wine, in the prefix that $WINEPREFIX names, on the display
# that the windows stage started (xvfb-run), and marks build-windows/windows-tests.ran once they
# have run and passed. The server and Wine's own services start here, away from ctest's pipes,
# which they would otherwise hold open for as long as they live; Wine starts its desktop process
# on this display before the first test asks for it.
set -euo pipefail
cd "$(dirname "$0")/../../.."
wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot.exe </dev/null >/dev/null 2>&1
ctest --test-dir build-windows --output-on-failure -j"${BRISEL_JOBS:-$(nproc)}" --no-tests=error
touch build-windows/windows-tests.ran
