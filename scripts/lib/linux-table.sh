# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the stages that compare the Windows programs' outputs with those of the Linux
# brisel-table.

# Builds the Linux brisel-table in build/, configured as the linux stage configures it, and
# nothing else of that build.
build_linux_table() {
  bash scripts/setup test
  cmake -S . -B build -G Ninja -DBRISEL_WERROR=ON >/dev/null
  cmake --build build -j"${BRISEL_JOBS:-2}" --target brisel-table
}
