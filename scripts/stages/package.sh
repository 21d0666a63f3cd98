#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer and portable zip (scripts/package-windows): the installer installed,
# its programs run and uninstalled under Wine, the zip's programs run from an unpacked folder
# (tests/packaging/windows_installer_test.sh). The Debian package is tested in the linux stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
export BRISEL_JOBS=${BRISEL_JOBS:-$(nproc)}
# The Linux brisel-table, whose outputs the installed programs' are compared with.
. scripts/lib/linux-table.sh
build_linux_table
bash scripts/package-windows
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
bash tests/packaging/windows_installer_test.sh "build-windows/Brisel-$version-setup.exe" \
  "build-windows/Brisel-$version-windows-x64.zip" build/cli/brisel-table
