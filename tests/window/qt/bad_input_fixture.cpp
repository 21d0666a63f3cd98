// SPDX-License-Identifier: GPL-3.0-or-later
// The listings that the bad-input tests share.
#include "bad_input_fixture.h"

namespace brisel::probe {

// A listing with a model-selection section and an estimate block, LF line ends.
const QByteArray smallListing =
    "Model selection criteria.  Model selected has maximum value.\n"
    "\n"
    " Model      M(o)   M(h)\n"
    " Criteria   0.54   0.73\n"
    "\n"
    "\n"
    " Appropriate model probably is M(h)\n"
    " Suggested estimator: see the section for model M(h).\n"
    " See model M(o) of the guide\n"
    " Population estimate is    477  with standard error      63.2590\n"
    "\n"
    "     95% confidence interval  353  to  617\n"
    "\n"
    "     Profile likelihood interval  360  to  640\n";

// Exactly `size` bytes of lines of "x", each line 100 bytes with its `lineEnd`.
QByteArray fillerLines(qsizetype size, const QByteArray& lineEnd) {
    const QByteArray line = QByteArray(100 - lineEnd.size(), 'x') + lineEnd;
    QByteArray text;
    text.reserve(size);
    while (text.size() + line.size() <= size) text += line;
    text += QByteArray(size - text.size(), 'x');
    return text;
}

// A listing of model-selection markers, each line 4000 bytes: the table copies six lines of
// the listing for every marker line, so its table is about six times the listing's size.
QByteArray markerLines(qsizetype size) {
    const QByteArray line = "Model selection criteria." + QByteArray(4000 - 27, 'm') + "\r\n";
    QByteArray text;
    while (text.size() < size) text += line;
    return text;
}

}  // namespace brisel::probe
