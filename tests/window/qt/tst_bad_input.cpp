// SPDX-License-Identifier: GPL-3.0-or-later
// The window given bad listings and bad places to save to: what the user sees, and that nothing
// that was there is lost. The cases that tst_form1 and tst_platform already show are not
// repeated here.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "address_sanitizer.h"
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

const QByteArray headerRow =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp "
    "likelyhood\r\n";

// Bytes from a fixed seed, the same on every machine; without NUL bytes unless `withNul`.
QByteArray randomBytes(unsigned seed, qsizetype size, bool withNul) {
    std::mt19937 random(seed);
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const auto byte = static_cast<char>(random() & 0xff);
        if (byte != '\0' || withNul) bytes += byte;
    }
    return bytes;
}

// Exactly `size` bytes of lines of "x", each line 100 bytes with its `lineEnd`.
QByteArray fillerLines(qsizetype size, const QByteArray& lineEnd) {
    const QByteArray line = QByteArray(100 - lineEnd.size(), 'x') + lineEnd;
    QByteArray text;
    text.reserve(size);
    while (text.size() + line.size() <= size) text += line;
    text += QByteArray(size - text.size(), 'x');
    return text;
}

// Writes the bytes of `fillerLines(size, lineEnd)` a block at a time, for files too large to
// hold twice.
bool writeFillerFile(const QString& path, qint64 size, const QByteArray& lineEnd) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray block = fillerLines(100 << 14, lineEnd);
    qint64 written = 0;
    for (; written + block.size() <= size; written += block.size())
        if (file.write(block) != block.size()) return false;
    const QByteArray rest = fillerLines(size - written, lineEnd);
    return file.write(rest) == rest.size() && file.flush();
}

// About `size` bytes of lines "x" + `lineEnd`, with a "y" put in every 100000 bytes: over a
// file of a few MiB the line ends then fall on every side of any boundary of the blocks in
// which a file is read.
QByteArray shiftingLines(qsizetype size, const QByteArray& lineEnd) {
    const QByteArray line = "x" + lineEnd;
    QByteArray text;
    text.reserve(size + size / 50000);
    while (text.size() < size) {
        text += line;
        if (text.size() % 100000 < line.size()) text += 'y';
    }
    return text;
}

// A line of 1 MiB whose words past the 4096 bytes that a line list reads could start an
// estimate block or a model-selection section if they were read.
QByteArray megabyteLine() {
    const QByteArray words =
        " See model M(q) Model selection criteria. Population estimate is 5 with standard error 1";
    return QByteArray((1 << 20) - words.size(), 'x') + words;
}

// `count` lines, each naming a model of its own after "See ", and no estimate line anywhere.
QByteArray seeLinesOnly(int count) {
    QByteArray text;
    for (int line = 0; line < count; ++line)
        text += " See model M(t" + QByteArray::number(line) + ")\n";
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

// Every entry below `folder`, hidden ones included, with its size and bytes: equal snapshots
// mean that nothing was added, removed or changed.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        const QFileInfo info = it.fileInfo();
        entries[QDir(folder).relativeFilePath(name)] =
            info.isDir() ? QByteArray("folder") : readFile(name);
    }
    return entries;
}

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

// The file-size limit lowered for a while: a write past it fails for every user, root
// included. The signal it would raise is ignored so that the write reports the error.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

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

class BadInputTest : public QObject {
    Q_OBJECT

private:
    WindowFixture m_window;
    TForm1* m_form = nullptr;

    QString path(const QString& name) const { return m_window.path(name); }
    QString steps() const { return m_window.steps(); }

    // A table built from the small listing: the state that a failed command must keep.
    void buildSmallTable() {
        m_window.load(path("small.txt"));
        m_window.create();
        QCOMPARE(steps(), QStringLiteral("-EE"));
        QVERIFY(!bytesOf(m_form->M_Table).isEmpty());
    }

private Q_SLOTS:
    void initTestCase() {
        m_window.startApplication();
        QVERIFY(writeFile(path("small.txt"), smallListing));
    }

    void init() {
        m_window.openWindow();
        m_form = &m_window.form();
    }

    void cleanup() { m_window.closeWindow(); }

    void loadShowsWhatTheFileHolds_data() {
        QTest::addColumn<QString>("source");      // a file in the test folder, or an absolute path
        QTest::addColumn<QByteArray>("content");  // of the file in the test folder
        QTest::addColumn<qint64>("fillerSize");   // when not 0, the file is filler lines instead
        QTest::addColumn<QByteArray>("lineEnd");  // of the filler lines
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("message");   // the box's text, %1 the full path; "": none
        QTest::addColumn<QByteArray>("table");  // after Create Table, when the load worked

        const qint64 capacity = static_cast<qint64>(TMemo::capacity);
        const QByteArray example = readFile(BRISEL_EXAMPLES "/chipmunks.txt");
        const QByteArray exampleTable = readFile(BRISEL_EXAMPLES "/chipmunks.brs");
        const QString none;
        const QByteArray noBytes;
        const QByteArray crlf = "\r\n";

        QTest::addRow("file without read permission")
            << "locked.txt" << smallListing << qint64{0} << noBytes << true
            << "Cannot open file %1: Permission denied." << noBytes;
        QTest::addRow("an executable, cut at its first NUL")
            << "/bin/true" << noBytes << qint64{0} << noBytes << false << none << noBytes;
        QTest::addRow("random bytes without NUL")
            << "random.bin" << randomBytes(2026, 1 << 16, false) << qint64{0} << noBytes << false
            << none << noBytes;
        QTest::addRow("random bytes with NULs") << "random-nul.bin" << randomBytes(7, 1 << 16, true)
                                                << qint64{0} << noBytes << false << none << noBytes;
        QTest::addRow("random bytes, then a listing")
            << "random-listing.txt" << randomBytes(2026, 1 << 16, false) + crlf + example
            << qint64{0} << noBytes << false << none << exampleTable;
        QTest::addRow("lines of 1 MiB around a listing, words past 4096 bytes unread")
            << "wide.txt" << megabyteLine() + "\n" + example + megabyteLine() << qint64{0}
            << noBytes << false << none << exampleTable;
        QTest::addRow("CR LF ends on every side of the blocks read")
            << "crlf.txt" << shiftingLines(3 << 20, crlf) << qint64{0} << noBytes << false << none
            << noBytes;
        QTest::addRow("LF CR ends on every side of the blocks read")
            << "lfcr.txt" << shiftingLines(3 << 20, "\n\r") << qint64{0} << noBytes << false << none
            << noBytes;
        QTest::addRow("See lines that never reach an estimate line")
            << "see.txt" << seeLinesOnly(200000) << qint64{0} << noBytes << false << none
            << headerRow;
        QTest::addRow("exactly the capacity")
            << "full.txt" << noBytes << capacity << crlf << false << none << noBytes;
        QTest::addRow("one byte over the capacity")
            << "over.txt" << noBytes << capacity + 1 << crlf << false
            << "Text exceeds memo capacity." << noBytes;
        QTest::addRow("under the capacity until its LF ends become CR LF")
            << "lf.txt" << noBytes << capacity - 1000 << QByteArray("\n") << false
            << "Text exceeds memo capacity." << noBytes;
    }

    void loadShowsWhatTheFileHolds() {
        QFETCH(QString, source);
        QFETCH(QByteArray, content);
        QFETCH(qint64, fillerSize);
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, unreadable);
        QFETCH(QString, message);
        QFETCH(QByteArray, table);
        if (unreadable && ::geteuid() == 0)
            QSKIP("running as root, who may read any file: a missing read permission cannot fail");
        const bool ownFile = !source.startsWith('/');
        const QString file = ownFile ? path(source) : source;
        if (fillerSize > 0) {
            QVERIFY(writeFillerFile(file, fillerSize, lineEnd));
        } else if (ownFile) {
            QVERIFY(writeFile(file, content));
        }
        if (unreadable) QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));

        buildSmallTable();
        const QByteArray oldTable = bytesOf(m_form->M_Table);
        const QByteArray oldLog = bytesOf(m_form->M_Log);
        MessageBoxWatcher boxes;
        m_window.load(file);
        if (message.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
            const QByteArray expected = asLoaded(fillerSize > 0 ? fillerLines(fillerSize, lineEnd)
                                                 : ownFile      ? content
                                                                : readFile(file));
            // Compared in place: the listing may be as large as the area takes.
            const std::string_view listing = m_form->M_CapOut->Lines->text();
            QCOMPARE(listing.size(), std::size_t(expected.size()));
            QVERIFY(listing == std::string_view(expected.constData(), expected.size()));
            QCOMPARE(bytesOf(m_form->M_Table), QByteArray());
            QCOMPARE(bytesOf(m_form->M_Log), QByteArray());
            QCOMPARE(steps(), QStringLiteral("E--"));
            m_window.create();
            QCOMPARE(bytesOf(m_form->M_Table), table);
            QCOMPARE(steps(), QStringLiteral("-EE"));
        } else {
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.title, QStringLiteral("Brisel"));
            QCOMPARE(boxes.text, message.arg(file));
            QCOMPARE(boxes.icon, int(QMessageBox::Critical));
            QCOMPARE(bytesOf(m_form->M_CapOut), QByteArray());
            QCOMPARE(bytesOf(m_form->M_Table), oldTable);
            QCOMPARE(bytesOf(m_form->M_Log), oldLog);
            QCOMPARE(steps(), QStringLiteral("-EE"));
        }
        // The file read is left as it was.
        if (ownFile) {
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            if (fillerSize == 0) QCOMPARE(readFile(file), content);
            QFile::remove(file);
        }
    }

    // A table over the area's capacity is refused as a listing would be; the areas and the
    // buttons stay as the load left them.
    void createOfATableOverTheCapacityShowsOneBox() {
        const qsizetype capacity = static_cast<qsizetype>(TMemo::capacity);
        const QString file = path("markers.txt");
        QVERIFY(writeFile(file, markerLines(capacity / 5)));
        m_window.load(file);
        QCOMPARE(steps(), QStringLiteral("E--"));
        MessageBoxWatcher boxes;
        m_window.create();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.text, QStringLiteral("Text exceeds memo capacity."));
        QCOMPARE(bytesOf(m_form->M_Table), QByteArray());
        QCOMPARE(bytesOf(m_form->M_Log), QByteArray());
        QCOMPARE(bytesOf(m_form->M_CapOut), markerLines(capacity / 5));
        QCOMPARE(steps(), QStringLiteral("E--"));
        QFile::remove(file);
    }

    // Names that the file dialog itself will not return: it opens a folder, and keeps a name
    // longer than the file system takes; the user can only cancel then.
    void dialogKeepsNamesItCannotReturn_data() {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opensFolder");
        QTest::addRow("Load File, a folder") << false << "folder" << true;
        QTest::addRow("Load File, a name of 256 bytes") << false << QString(256, 'n') << false;
        QTest::addRow("Save Table, a folder") << true << "folder" << true;
        QTest::addRow("Save Table, a name of 256 bytes") << true << QString(256, 'n') << false;
    }

    void dialogKeepsNamesItCannotReturn() {
        QFETCH(bool, saving);
        QFETCH(QString, name);
        QFETCH(bool, opensFolder);
        QVERIFY(QDir(m_window.folder()).mkpath("folder"));
        buildSmallTable();
        const QByteArray table = bytesOf(m_form->M_Table);
        const auto before = snapshot(m_window.folder());
        bool stillOpen = false;
        QString shownFolder;
        brisel::dialogs::whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (!edit || !buttons) return dialog->reject();
            QApplication::setActiveWindow(dialog);
            edit->setFocus();
            edit->setText(path(name));
            QPushButton* confirm =
                buttons->button(saving ? QDialogButtonBox::Save : QDialogButtonBox::Open);
            if (confirm) confirm->click();
            stillOpen = dialog->isVisible();
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        MessageBoxWatcher boxes;
        m_window.click(saving ? m_form->B_SaveTable : m_form->B_LoadFile);
        QVERIFY(stillOpen);
        if (opensFolder) QCOMPARE(shownFolder, path(name));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(bytesOf(m_form->M_CapOut),
                 saving ? asLoaded(smallListing) : QByteArray("No File loaded!!\r\n"));
        QCOMPARE(bytesOf(m_form->M_Table), table);
        QCOMPARE(steps(), QStringLiteral("-EE"));
        QCOMPARE(snapshot(m_window.folder()), before);
    }

    void failedSaveKeepsEverything_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("sizeLimit");  // bytes that a file may grow to; 0: no limit
        QTest::addColumn<QString>("message");
        QTest::addRow("a folder name longer than the file system takes")
            << QString(300, 'd') + "/table.brs" << 0
            << "Cannot create file %1: File name too long.";
        QTest::addRow("a new file, the size limit reached half way")
            << "new.brs" << 16 << "Stream write error.";
        QTest::addRow("a file through a link, the size limit reached half way")
            << "link.brs" << 16 << "Stream write error.";
    }

    void failedSaveKeepsEverything() {
        QFETCH(QString, target);
        QFETCH(int, sizeLimit);
        QFETCH(QString, message);
        QVERIFY(writeFile(path("real.brs"), "old table\r\n"));
        QFile::remove(path("link.brs"));
        QVERIFY(QFile::link(path("real.brs"), path("link.brs")));
        buildSmallTable();
        const QByteArray table = bytesOf(m_form->M_Table);
        QVERIFY(table.size() > sizeLimit);
        const auto before = snapshot(m_window.folder());
        MessageBoxWatcher boxes;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (sizeLimit > 0) limit = std::make_unique<FileSizeLimit>(sizeLimit);
            m_window.save(path(target));
        }
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.title, QStringLiteral("Brisel"));
        QCOMPARE(boxes.text, message.arg(path(target)));
        QCOMPARE(snapshot(m_window.folder()), before);
        QCOMPARE(bytesOf(m_form->M_Table), table);
        QCOMPARE(steps(), QStringLiteral("-EE"));
        // The window goes on: the same save without the fault works.
        if (sizeLimit > 0) {
            m_window.save(path(target));
            QCOMPARE(readFile(path(target)), table);
            QFile::remove(path("new.brs"));
        }
    }

    // A link names the file to write; the link itself stays.
    void saveWritesTheFileThatALinkNames_data() {
        QTest::addColumn<bool>("targetThere");
        QTest::addRow("a link to a longer file") << true;
        QTest::addRow("a link to a file not there yet") << false;
    }

    void saveWritesTheFileThatALinkNames() {
        QFETCH(bool, targetThere);
        QFile::remove(path("target.brs"));
        QFile::remove(path("link.brs"));
        if (targetThere) QVERIFY(writeFile(path("target.brs"), QByteArray(5000, 'o')));
        QVERIFY(QFile::link(QStringLiteral("target.brs"), path("link.brs")));
        buildSmallTable();
        MessageBoxWatcher boxes;
        m_window.save(path("link.brs"));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(QFileInfo(path("link.brs")).isSymLink());
        QCOMPARE(readFile(path("target.brs")), bytesOf(m_form->M_Table));
        QFile::remove(path("target.brs"));
        QFile::remove(path("link.brs"));
    }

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
    BadInputTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bad_input.moc"
