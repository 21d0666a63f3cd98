#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer and portable zip (scripts/package-windows): the installer installed,
# its programs run and uninstalled under Wine, the zip's programs run from an unpacked folder
# (tests/packaging/windows_installer_test.sh); and the Debian package with the page, whose
# desktop entry opens it (the linux stage tests the one without).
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

# The Debian package as scripts/package builds it, with the page, checked as the linux stage
# checks the one without.
bash scripts/package
bash tests/packaging/debian_package_test.sh build-package "$PWD"
