#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A minute of fuzzing (BRISEL_FUZZ_SECONDS sets another length): the load rule and the fast
# scan against the step-by-step one (scripts/fuzz). Fails on a crash, a mismatch, or a run that
# executed no input.
set -euo pipefail
cd "$(dirname "$0")/../.."
export BRISEL_JOBS=${BRISEL_JOBS:-$(nproc)}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
bash scripts/fuzz "${BRISEL_FUZZ_SECONDS:-60}" 2>&1 | tee "$log"
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
if [ "${runs:-0}" -eq 0 ]; then
  echo "The fuzzer executed no input" >&2
  exit 1
fi
