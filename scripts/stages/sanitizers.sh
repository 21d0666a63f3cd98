#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Linux tests again, built into build-asan/ with AddressSanitizer and
# UndefinedBehaviorSanitizer (the Debian package's tests aside: they test the package).
set -euo pipefail
cd "$(dirname "$0")/../.."
export BRISEL_JOBS=${BRISEL_JOBS:-$(nproc)}
bash scripts/setup test
bash scripts/build build-asan -DBRISEL_WERROR=ON -DBRISEL_SANITIZE=ON -DBRISEL_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=Debug
# Also report globals used before they are built and stack frames used after they are gone.
ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
  ctest --test-dir build-asan --output-on-failure -j"$BRISEL_JOBS" --no-tests=error
