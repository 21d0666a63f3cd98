// SPDX-License-Identifier: GPL-3.0-or-later
// What the file module's tests may change to reach its other paths.
#pragma once

namespace brisel::io::testing {

/// Makes every temporary file of a save a named one, as on a file system without unnamed files
/// (O_TMPFILE); POSIX only.
void useNamedTemporaryFiles(bool named);

}  // namespace brisel::io::testing
