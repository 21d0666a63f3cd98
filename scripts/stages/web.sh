#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The page: build-web/brisel.html built, the core's WebAssembly module run under Node.js on the
# table cases, and the page driven in headless Chromium from its file with no network, each
# output compared byte for byte with brisel-table's and brisel-chart's, which are built for that
# into build-web/native/. A second page with small limits (the module's memory, a sheet's rows),
# build-web/limits/brisel.html, shows that running out and a full sheet are messages. The test
# driver comes from npm, as package-lock.json in tests/web/ pins it.
set -euo pipefail
cd "$(dirname "$0")/../.."
export BRISEL_JOBS=${BRISEL_JOBS:-$(nproc)}
bash scripts/setup web run
bash scripts/build-web
bash scripts/build-web build-web/limits -DBRISEL_WEB_MAXIMUM_MEMORY=18MB -DBRISEL_WEB_SHEET_ROWS=20
cmake -S . -B build-web/native -G Ninja -DBRISEL_BENCHMARKS=OFF -DBRISEL_PACKAGING=OFF \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build-web/native -j"$BRISEL_JOBS" --target brisel-table brisel-chart
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
BRISEL_SOURCES=$PWD BRISEL_MODULE=$PWD/build-web/module BRISEL_PAGE=$PWD/build-web/brisel.html \
  BRISEL_TABLE=$PWD/build-web/native/cli/brisel-table \
  BRISEL_CHART=$PWD/build-web/native/cli/brisel-chart \
  BRISEL_LIMITED_MODULE=$PWD/build-web/limits/module BRISEL_LIMITED_PAGE=$PWD/build-web/limits/brisel.html \
  node --test --test-concurrency=1 tests/web/module_test.mjs tests/web/page_test.mjs \
  tests/web/limits_test.mjs
