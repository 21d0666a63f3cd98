#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The portable core (table/, results/, io/, the chart's description and brisel-table) built with
# clang and LLVM's own C++ library, libc++, as macOS and the browser build have it, into
# build-portable/, and its tests run there. GoogleTest is built once from Debian's sources with
# the same library, since Debian's own is built for GCC's. Further arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=$PWD/build-portable
export BRISEL_JOBS=${BRISEL_JOBS:-$(nproc)}

bash scripts/setup portable

compilers=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++
  -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++)
googletest=$build_dir/googletest
if [ ! -e "$googletest/done" ]; then
  rm -rf "$googletest"
  cmake -S /usr/src/googletest -B "$googletest/build" -G Ninja -DCMAKE_C_COMPILER=clang "${compilers[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$googletest" -DBUILD_GMOCK=ON >/dev/null
  cmake --build "$googletest/build" -j"$BRISEL_JOBS" >/dev/null
  cmake --install "$googletest/build" >/dev/null
  touch "$googletest/done"
fi

cmake -S . -B "$build_dir" -G Ninja "${compilers[@]}" -DCMAKE_PREFIX_PATH="$googletest" \
  -DBRISEL_WINDOW=OFF -DBRISEL_BENCHMARKS=OFF -DBRISEL_PACKAGING=OFF "$@"
cmake --build "$build_dir" -j"$BRISEL_JOBS"
# Left out: cases whose expected message is the reason that GCC's std::filesystem gives, where
# libc++'s words it otherwise (for --out-dir through a regular file it says "Not a directory",
# not "File exists"; for a missing TMPDIR "Not a directory", not "No such file or directory").
excluded=(
  results.WorkbookTest.NoTemporaryFolder
  cli.BriselTable.LeavesEverythingAsItWasWhenATableCannotBeWritten
  cli.Numbers.AFailedWriteLeavesEverythingAsItWas
)
ctest --test-dir "$build_dir" --output-on-failure -j"$BRISEL_JOBS" --no-tests=error \
  -E "^($(IFS='|'; echo "${excluded[*]}"))\$"
