// SPDX-License-Identifier: GPL-3.0-or-later
// The window short of memory: a listing or a table that does not fit the address space left
// shows one box, keeps what was there, and the window goes on. Each case runs the window in a
// child process of this program under a lowered address-space limit.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <cstdio>

#include "address_sanitizer.h"
#include "bad_input_fixture.h"
#include "briselmain.h"
#include "dialog_driver.h"
#include "table/convert.h"
#include "window_fixture.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;

namespace {

// Set in the environment of a child process that runs the window under a lowered
// address-space limit: its value names the scenario, the folder holds its listings.
constexpr const char* lowMemoryScenario = "BRISEL_LOW_MEMORY_SCENARIO";
constexpr const char* lowMemoryFolder = "BRISEL_LOW_MEMORY_FOLDER";
constexpr const char* lowMemoryRoom = "BRISEL_LOW_MEMORY_ROOM";
constexpr const char* lowMemoryCapacity = "BRISEL_LOW_MEMORY_CAPACITY";

// The soft address-space limit, lowered for a while and put back.
class AddressSpaceLimit {
public:
    AddressSpaceLimit() { getrlimit(RLIMIT_AS, &m_old); }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_old); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    // Leaves `room` bytes of address space beyond what the process holds now.
    bool leaveRoom(qint64 room) {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) return false;
        const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
        if (pages <= 0) return false;
        rlimit lowered = m_old;
        lowered.rlim_cur = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + room);
        return setrlimit(RLIMIT_AS, &lowered) == 0;
    }

private:
    rlimit m_old{};
};

// The child process: a window whose address space is then limited so that the next big
// listing or table cannot be held. Prints one line per command: the boxes it showed, what the
// areas hold and the step buttons.
int runLowMemoryWindow(const QString& scenario, const QString& folder, qint64 room,
                       qint64 capacity) {
    if (capacity > 0) TMemo::capacity = static_cast<std::size_t>(capacity);
    // Qt starts threads of its own now and then (the file dialog's, for one), each with a stack
    // of 8 MiB by default, taken from the room or not as the last one has ended or not yet:
    // with small stacks, what the room holds does not depend on when they start and end.
    pthread_attr_t threads;
    if (pthread_getattr_default_np(&threads) != 0 ||
        pthread_attr_setstacksize(&threads, std::size_t{256} << 10) != 0 ||
        pthread_setattr_default_np(&threads) != 0)
        return 5;
    WindowFixture window;
    window.startApplication();
    window.openWindow();
    if (!QApplication::activeWindow()) return 3;
    const TForm1& form = window.form();
    const QString small = folder + "/small.txt";
    const QString big = folder + "/big.txt";
    const auto smallTable = brisel::table::convertListing(readFile(small).toStdString());
    // "create runs" builds a table that fits: the one that one pass gives, made before the limit.
    const auto bigTable = scenario == "create runs"
                              ? brisel::table::convertListing(readFile(big).toStdString())
                              : brisel::table::Conversion{};
    // An area's bytes in a word: "small" for the small listing or its table or log, "one pass's"
    // for the big listing's table or log as one pass gives it.
    auto describe = [](TMemo* memo, const std::string& ofSmall, const std::string& ofBig = {}) {
        const QByteArray bytes = bytesOf(memo);
        if (bytes.isEmpty()) return QByteArray("empty");
        if (bytes == QByteArray::fromStdString(ofSmall)) return QByteArray("small");
        if (!ofBig.empty() && bytes == QByteArray::fromStdString(ofBig))
            return QByteArray("one pass's");
        return QByteArray::number(bytes.size()) + " bytes";
    };
    auto report = [&](const char* command, const MessageBoxWatcher& boxes) {
        QByteArray line = command + QByteArray(": ") + QByteArray::number(boxes.count());
        line += boxes.count() == 1 ? " box \"" + boxes.text.toUtf8() + '"' : QByteArray(" boxes");
        line += "; listing " + describe(form.M_CapOut, asLoaded(readFile(small)).toStdString());
        line += "; table " + describe(form.M_Table, smallTable.table, bigTable.table);
        line += "; log " + describe(form.M_Log, smallTable.log, bigTable.log);
        line += "; " + window.steps().toUtf8();
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    };
    // One run of every command first: what they need once (the dialog's helper thread and
    // its stack, fonts, caches) is then in place before the limit.
    window.load(small);
    window.create();
    // "create" builds the table of the big listing, loaded while there is room for it.
    const bool creates = scenario.startsWith("create");
    if (creates) {
        MessageBoxWatcher boxes;
        window.load(big);
        report("load big", boxes);
    }
    AddressSpaceLimit limit;
    if (!limit.leaveRoom(room)) return 4;
    {
        MessageBoxWatcher boxes;
        if (creates) {
            window.create();
            report("create", boxes);
        } else {
            window.load(big);
            report("load big", boxes);
        }
    }
    // The window goes on working, still under the limit.
    {
        MessageBoxWatcher boxes;
        window.load(small);
        report("load small", boxes);
    }
    {
        MessageBoxWatcher boxes;
        window.create();
        report("create", boxes);
    }
    return 0;
}

}  // namespace

class BadInputMemoryTest : public BadInputFixture {
    Q_OBJECT

private Q_SLOTS:
    // Runs the window in a child process under a lowered address-space limit, so that a big
    // listing, or the big table of a listing, cannot be held: one box, and the window goes on.
    void memoryRunningOutShowsOneBoxAndTheWindowGoesOn_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QByteArray>("big");  // the listing that does not fit
        // Address space left beyond what the window holds; the allocator may still take up to
        // 64 MiB more from regions it reserved for other threads.
        QTest::addColumn<int>("roomMiB");
        QTest::addColumn<int>("capacityMiB");  // of the text areas; 0: as the program has it
        QTest::addColumn<QStringList>("report");
        const QString box = QStringLiteral("1 box \"Out of memory.\"");
        QTest::addRow("loading a listing of 100 MiB, room for half")
            << "load" << fillerLines(100 << 20, "\n") << 50 << 0
            << QStringList{"load big: " + box + "; listing empty; table small; log small; -EE",
                           "load small: 0 boxes; listing small; table empty; log empty; E--",
                           "create: 0 boxes; listing small; table small; log small; -EE"};
        QTest::addRow("loading 40 MiB of empty lines, room for their text but not their index")
            << "load" << QByteArray(40 << 20, '\n') << 100 << 0
            << QStringList{"load big: " + box + "; listing empty; table small; log small; -EE",
                           "load small: 0 boxes; listing small; table empty; log empty; E--",
                           "create: 0 boxes; listing small; table small; log small; -EE"};
        // The table copies six lines of the listing for each marker line.
        const QByteArray markers = markerLines(16 << 20);
        const QString markerListing = QString::number(markers.size()) + " bytes";
        QTest::addRow("building a table of about 100 MiB, room for a third")
            << "create" << markers << 32 << 0
            << QStringList{
                   "load big: 0 boxes; listing " + markerListing + "; table empty; log empty; E--",
                   "create: " + box + "; listing " + markerListing +
                       "; table empty; log empty; E--",
                   "load small: 0 boxes; listing small; table empty; log empty; E--",
                   "create: 0 boxes; listing small; table small; log small; -EE"};
        // Whole runs, which the scan cuts into pieces for its threads: a table that fits the
        // room is built whole, however many threads the scan has.
        QByteArray runs;
        const QByteArray example = readFile(BRISEL_EXAMPLES "/chipmunks.txt");
        while (runs.size() < (24 << 20)) runs += example;
        const QString runsListing = QString::number(runs.size()) + " bytes";
        QTest::addRow("building the table of 24 MiB of runs, room for eight times the table")
            << "create runs" << runs << 32 << 0
            << QStringList{
                   "load big: 0 boxes; listing " + runsListing + "; table empty; log empty; E--",
                   "create: 0 boxes; listing " + runsListing +
                       "; table one pass's; log one pass's; -EE",
                   "load small: 0 boxes; listing small; table empty; log empty; E--",
                   "create: 0 boxes; listing small; table small; log small; -EE"};
        // Short marker lines make a table fifteen times the listing: about 100 MiB here. Built
        // whole before its size is checked, it would not fit the room; stopped at the areas'
        // capacity of 8 MiB, it does.
        QByteArray shortMarkers;
        while (shortMarkers.size() < (7 << 20)) shortMarkers += "Model selection criteria.\r\n";
        const QString shortListing = QString::number(shortMarkers.size()) + " bytes";
        QTest::addRow("building a table fifteen times the capacity, room for four times it")
            << "create" << shortMarkers << 32 << 8
            << QStringList{
                   "load big: 0 boxes; listing " + shortListing + "; table empty; log empty; E--",
                   "create: 1 box \"Text exceeds memo capacity.\"; listing " + shortListing +
                       "; table empty; log empty; E--",
                   "load small: 0 boxes; listing small; table empty; log empty; E--",
                   "create: 0 boxes; listing small; table small; log small; -EE"};
    }

    void memoryRunningOutShowsOneBoxAndTheWindowGoesOn() {
        QFETCH(QString, scenario);
        QFETCH(QByteArray, big);
        QFETCH(int, roomMiB);
        QFETCH(int, capacityMiB);
        QFETCH(QStringList, report);
        if (underAddressSanitizer)
            QSKIP(
                "AddressSanitizer reserves its shadow memory up front: an address-space limit "
                "stops the process instead of failing one allocation");
        QVERIFY(writeFile(path("big.txt"), big));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(lowMemoryScenario, scenario);
        environment.insert(lowMemoryFolder, m_window.folder());
        environment.insert(lowMemoryRoom, QString::number(qint64{roomMiB} << 20));
        environment.insert(lowMemoryCapacity, QString::number(qint64{capacityMiB} << 20));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        QFile::remove(path("big.txt"));
        const QStringList lines =
            QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lines.size(), report.size());
        for (int line = 0; line < report.size(); ++line) QCOMPARE(lines[line], report[line]);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(lowMemoryScenario))
        return runLowMemoryWindow(qEnvironmentVariable(lowMemoryScenario),
                                  qEnvironmentVariable(lowMemoryFolder),
                                  qEnvironmentVariable(lowMemoryRoom).toLongLong(),
                                  qEnvironmentVariable(lowMemoryCapacity).toLongLong());
    QApplication application(argc, argv);
    BadInputMemoryTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bad_input_memory.moc"
