// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-chart run as its tests run it, and the charts a listing gives.
#include "brisel_chart_fixture.h"

#include <QProcess>

#include "address_sanitizer.h"
#include "results/results.h"
#include "table/convert.h"

namespace brisel::chartprobe {

const QString program = QStringLiteral(BRISEL_CHART);
const QString example = QStringLiteral(BRISEL_EXAMPLES "/chipmunks.txt");

// Runs the program with no display: neither an X server nor a Wayland one, and the Qt platform
// `platform` named (none when empty); within `addressSpace`, except under AddressSanitizer,
// whose shadow memory alone is larger.
Run chart(const QStringList& arguments, const QByteArray& input, const QString& platform) {
    QProcess process;
    if (!underAddressSanitizer) {
        process.setChildProcessModifier([] {
            const rlimit limit{addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        });
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!platform.isEmpty()) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted()) return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// What the results window draws for the listing at `path`.
std::vector<brisel::chart::Chart> chartsOf(const QString& path) {
    const std::string listing = readFile(path).toStdString();
    return brisel::chart::chartsOf(brisel::results::readTable(
        brisel::table::convertListing(listing).table, brisel::results::listingRows(listing)));
}

}  // namespace brisel::chartprobe
