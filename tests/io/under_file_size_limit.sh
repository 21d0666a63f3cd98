#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows test program under Wine with a file size limit, so that a write fails part way as
# on a full disk:  under_file_size_limit.sh KIB WINE PROGRAM [ARGUMENT]...
# The Wine server of the prefix is started first (unless it runs already), without the limit,
# since it saves the registry; the signal that the limit raises is ignored, so that the write
# reports the error.
set -eu
limit=$1
wine=$2
shift 2
wineserver -p5 2>/dev/null || true
trap '' XFSZ
ulimit -f "$limit"
BRISEL_FILE_SIZE_LIMITED=1 exec "$wine" "$@"
