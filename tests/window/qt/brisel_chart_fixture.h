// SPDX-License-Identifier: GPL-3.0-or-later
// What brisel-chart's test programs share: the program run with no display, within an address
// space, what the results window draws for a listing, and a folder for the test's files.
#pragma once

#include <sys/resource.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "resultsview/chart.h"
#include "window_probe.h"

using brisel::probe::readFile;
using brisel::probe::writeFile;

namespace brisel::chartprobe {

/// brisel-chart, and the example listing.
extern const QString program;
extern const QString example;

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The address space the program may take: far more than a chart of thousands of rows needs, far
// less than a listing of gigabytes would fill if it were held whole.
constexpr rlim_t addressSpace = rlim_t{1536} << 20;

/// Runs the program with no display: neither an X server nor a Wayland one, and the Qt platform
/// `platform` named (none when empty); within `addressSpace`, except under AddressSanitizer,
/// whose shadow memory alone is larger.
Run chart(const QStringList& arguments, const QByteArray& input = {}, const QString& platform = {});

/// What the results window draws for the listing at `path`.
std::vector<brisel::chart::Chart> chartsOf(const QString& path);

}  // namespace brisel::chartprobe

// The names the tests use unqualified.
using namespace brisel::chartprobe;

/// A folder for the test's files; each test program's class derives from it.
class BriselChartFixture : public QObject {
    Q_OBJECT

protected:
    QTemporaryDir m_folder;

    QString path(const QString& name) const { return m_folder.filePath(name); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_folder.isValid()); }
};
