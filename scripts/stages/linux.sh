#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Linux build into build/, warnings as errors, and all its tests: the table builder, the
# results and their exports, the files, the command-line programs, the window on Qt's offscreen
# platform and the Debian package.
set -euo pipefail
cd "$(dirname "$0")/../.."
export BRISEL_JOBS=${BRISEL_JOBS:-$(nproc)}
bash scripts/setup test
bash scripts/build build -DBRISEL_WERROR=ON
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$BRISEL_JOBS" \
  --no-tests=error
