// SPDX-License-Identifier: GPL-3.0-or-later
// The listing that the main window's tests share.
#include "form1_fixture.h"

namespace brisel::probe {

// Holds a listing with CR LF line ends whose bytes \xe9 and \xff, each just before a line end, are
// not valid UTF-8, so a detour through UTF-8 text would change them. Only the M(o) block has a
// profile likelihood interval.
const QByteArray smallListing =
    "Model selection criteria.  Model selected has maximum value.\r\n"
    "\r\n"
    " Model      M(o)   M(h)   M(b)\r\n"
    " Criteria   0.54   0.73   1.00\r\n"
    "\r\n"
    "\r\n"
    " Appropriate model probably is M(h)\r\n"
    " Suggested estimator: see the section for model M(h).\r\n"
    " See model M(o) of the guide\xe9\r\n"
    " Population estimate is    477  with standard error      63.2590\r\n"
    "\r\n"
    "     95% confidence interval  353  to  617\r\n"
    "\r\n"
    "     Profile likelihood interval  360  to  640\r\n"
    " See model M(h) of the guide\xff\r\n"
    " Population estimate is    351  with standard error      64.5538\r\n"
    "\r\n"
    "     95% confidence interval  281  to  494\r\n";

}  // namespace brisel::probe
