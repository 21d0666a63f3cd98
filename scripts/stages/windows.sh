#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build into build-windows/, warnings as errors, its tests run under Wine on a
# virtual display, and its outputs compared with those of the Linux brisel-table.
# What Wine cannot show of the window, and so is not tested here:
# - a change of monitor density while the window is open: Wine has one density for all and
#   never sends WM_DPICHANGED, so only the layout at a density set before the start is checked
#   (96 and 120 dpi);
# - Windows's newer (Vista-style) file dialogs: Wine shows the Explorer-style ones, in which the
#   patterns, the offered "*.brs" and the names as typed are checked;
# - visual styles: Wine runs without a theme here, so the red "Create Table" caption is checked
#   as drawn on a classic button, not on a themed one;
# - a drag from Explorer: there is no Explorer, so the tests hand a list of files to the form's
#   WM_DROPFILES and to a text area's drop target themselves;
# - Arial, Microsoft Sans Serif and Courier New: not installed, so their stand-ins are used.
set -euo pipefail
cd "$(dirname "$0")/../.."
export BRISEL_JOBS=${BRISEL_JOBS:-$(nproc)}
# The Linux brisel-table, whose outputs the Windows build's are compared with.
. scripts/lib/linux-table.sh
build_linux_table
bash scripts/build-windows build-windows -DBRISEL_WERROR=ON \
  -DBRISEL_NATIVE_TABLE="$PWD/build/cli/brisel-table"

# A prefix of its own, whose server serves the whole stage and is ended with it: a Wine server
# outlives its programs, bound to the display it started on, so the server starts on the
# virtual display that the window's tests run on (windows/tests-under-wine.sh).
. scripts/wine-prefix
prepare_wine_prefix "$PWD/build-windows/wine-prefix" unmanaged
rm -f build-windows/windows-tests.ran
xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/stages/windows/tests-under-wine.sh
# A stage that ends without running its tests must not pass as one whose tests passed.
if [ ! -e build-windows/windows-tests.ran ]; then
  echo "The Windows tests did not run" >&2
  exit 1
fi
