// SPDX-License-Identifier: GPL-3.0-or-later
// The window driven by seeded random sequences of its commands, as a user clicking about would
// drive it. After every step the three step buttons must stand as the commands so far set them,
// the areas must hold what the command leaves there, a save must have written exactly the table
// area's bytes and a copy put exactly those bytes on the clipboard.
// BRISEL_RANDOM_SEED=n runs one sequence from seed n; BRISEL_RANDOM_STEPS=n sets its length.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <array>
#include <memory>
#include <optional>
#include <random>

#include "briselmain.h"
#include "dialog_driver.h"
#include "platform/qt/qt_widgets.h"
#include "table/line_list.h"
#include "table/scan.h"
#include "table/windows1252.h"
#include "window_fixture.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;
using brisel::qt::of;

namespace {

// A listing with a model-selection section and two estimate blocks.
const QByteArray smallListing =
    "Model selection criteria.  Model selected has maximum value.\n"
    "\n"
    " Model      M(o)   M(h)\n"
    " Criteria   0.54   0.73\n"
    "\n"
    "\n"
    " Appropriate model probably is M(h)\n"
    " See model M(o) of the guide\n"
    " Population estimate is    477  with standard error      63.2590\n"
    "\n"
    "     95% confidence interval  353  to  617\n"
    "\n"
    "     Profile likelihood interval  360  to  640\n"
    " See model M(h) of the guide\n"
    " Population estimate is    351  with standard error      64.5538\n"
    "\n"
    "     95% confidence interval  281  to  494\n";

// Texts that another program may have put on the clipboard, as UTF-8, and the Windows-1252
// bytes that the listing area takes for them.
struct ClipboardText {
    // Put on the clipboard by pasteText.
    QByteArray utf8;
    // What M_CapOut must hold after the paste. The euro sign becomes byte 80, and U+0141, which
    // Windows-1252 lacks, becomes "?".
    QByteArray listing;
};
const ClipboardText clipboardTexts[] = {
    {smallListing, smallListing},
    {"a\nb\rc\r\n", "a\nb\rc\r\n"},
    {" See model M(t)\r\ncaf\xc3\xa9", " See model M(t)\r\ncaf\xe9"},
    {"\xe2\x80\x9cM(t)\xe2\x80\x9d \xe2\x82\xac \xe2\x80\x93 \xc5\x81", "\x93M(t)\x94 \x80 \x96 ?"},
};

// Names that a save must refuse, and the box that says so; "%1" is the full path.
struct BadTarget {
    // Taken as relative to the fixture's folder unless it starts with "/".
    const char* name;
    const char* message;
};
const BadTarget badTargets[] = {
    {"no folder/table.brs", "Cannot create file %1: No such file or directory."},
    {"small.txt/table.brs", "Cannot create file %1: Not a directory."},
    {"locked.brs", "Cannot create file %1: Permission denied."},
    {"/dev/full", "Stream write error."},
};

// Written to locked.brs once in initTestCase and compared after every step, so a refused save that
// still touched the file is noticed.
const QByteArray lockedContent = "precious\r\n";

// The order matters: nameOf uses the values as indexes, and commandCount is worked out from copy,
// which must stay last. A new or moved entry also changes which commands a given seed produces.
enum class Command {
    load,
    loadMissing,
    cancelLoad,
    pasteText,
    pasteNothing,
    pasteCopied,
    typeInListing,
    typeInTable,
    create,
    save,
    saveBadly,
    cancelSave,
    copy,
};
// copy has the value 12, which makes 13 commands.
constexpr int commandCount = static_cast<int>(Command::copy) + 1;

const char* nameOf(Command command) {
    // Must list the names in the order of Command. A missing name would leave a null pointer at
    // the end of the array.
    static const char* const names[commandCount] = {
        "load",         "load missing",    "cancel load",   "paste text", "paste nothing",
        "paste copied", "type in listing", "type in table", "create",     "save",
        "save badly",   "cancel save",     "copy"};
    return names[static_cast<int>(command)];
}

}  // namespace

// Runs the real window beside a small model of it. The model is three flags for the step buttons
// and the bytes last copied; each command method acts on the window, compares the areas with what
// it expects and updates the model. The loop in stepButtonsFollowEveryCommand draws a command,
// runs it and then calls checkAfterStep, which compares the buttons with the flags. A change in
// what a command does to the buttons must therefore also be made in that command's method here.
class RandomCommandsTest : public QObject {
    Q_OBJECT

private:
    WindowFixture m_window;
    // Points to the form that m_window owns; init sets it again for each data row.
    TForm1* m_form = nullptr;
    QStringList m_loadable;  // full paths of the files that load
    std::mt19937 m_random;
    QStringList m_trail;  // the steps taken so far, shown when one fails

    // What the commands so far must have left: the step buttons, and the clipboard's bytes
    // when a command of the window put them there.
    bool m_createEnabled = false;
    // Set and cleared together with m_saveEnabled: on by a create, off by a load.
    bool m_copyEnabled = false;
    bool m_saveEnabled = false;
    // Has a value only while the clipboard holds a table that copy put there. Commands that put
    // something else on the clipboard, or clear it, must reset it.
    std::optional<QByteArray> m_copied;

    QString path(const QString& name) const { return m_window.path(name); }
    // Gives a number from 0 to count - 1; count must be positive. The plain remainder keeps a
    // seed's sequence the same across standard libraries, which a std::uniform_int_distribution
    // does not promise.
    int below(int count) { return static_cast<int>(m_random() % static_cast<unsigned>(count)); }

    // Gives one character per button in the order create, copy, save: "E--" after a first load,
    // "-EE" once the table is made.
    static QString marks(bool create, bool copy, bool save) {
        auto mark = [](bool enabled) { return enabled ? QChar('E') : QChar('-'); };
        return QString() + mark(create) + mark(copy) + mark(save);
    }
    QString steps() const { return m_window.steps(); }
    QString expectedSteps() const { return marks(m_createEnabled, m_copyEnabled, m_saveEnabled); }

    // The three working areas' bytes.
    struct Areas {
        QByteArray listing;
        QByteArray table;
        QByteArray log;
    };
    Areas areas() const {
        return {bytesOf(m_form->M_CapOut), bytesOf(m_form->M_Table), bytesOf(m_form->M_Log)};
    }

    // A failing QCOMPARE leaves this function but not its caller, which goes on. The main loop
    // therefore asks currentTestFailed after each step.
    void expectAreas(const Areas& expected) {
        QCOMPARE(bytesOf(m_form->M_CapOut), expected.listing);
        QCOMPARE(bytesOf(m_form->M_Table), expected.table);
        QCOMPARE(bytesOf(m_form->M_Log), expected.log);
    }

    // A listing now in place: the table and log emptied, Create Table enabled.
    void expectNewListing(const QByteArray& listing) {
        expectAreas({listing, {}, {}});
        // The copy and save flags are left alone: a load clears them itself, while a paste keeps
        // them. After a create and a paste, Save Table is thus enabled over an empty table.
        m_createEnabled = true;
    }

    void load() {
        const QString file = m_loadable[below(m_loadable.size())];
        m_trail.last() += " " + QFileInfo(file).fileName();
        MessageBoxWatcher boxes;
        m_window.load(file);
        QCOMPARE(boxes.count(), 0);
        expectNewListing(asLoaded(readFile(file)));
        m_copyEnabled = m_saveEnabled = false;
    }

    void loadMissing() {
        const QString file = path(below(2) ? "missing.txt" : "no folder/listing.txt");
        const Areas before = areas();
        MessageBoxWatcher boxes;
        m_window.load(file);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.text, "Cannot open file " + file + ": No such file or directory.");
        // A failed load empties the listing but keeps the table, the log and the buttons, so the
        // flags stay as they are. Create Table can then be enabled over an empty listing.
        expectAreas({{}, before.table, before.log});
    }

    void cancelLoad() {
        const Areas before = areas();
        MessageBoxWatcher boxes;
        m_window.cancelLoad();
        QCOMPARE(boxes.count(), 0);
        // Cancelling replaces the listing with this line of text, and the flags stay unchanged
        // here too.
        expectAreas({"No File loaded!!\r\n", before.table, before.log});
    }

    // With no value, the clipboard has nothing to paste and the listing must end up empty. The
    // paste still counts as a new listing and enables Create Table.
    void paste(const std::optional<QByteArray>& expected) {
        MessageBoxWatcher boxes;
        m_window.click(m_form->B_Paste);
        QCOMPARE(boxes.count(), 0);
        expectNewListing(expected.value_or(QByteArray()));
    }

    void pasteText() {
        const ClipboardText& text =
            clipboardTexts[below(static_cast<int>(std::size(clipboardTexts)))];
        WindowFixture::setClipboardText(text.utf8);
        // The text set above replaced whatever copy had left, so a later pasteCopied must not
        // expect the old table.
        m_copied.reset();
        paste(text.listing);
    }

    void pasteNothing() {
        QApplication::clipboard()->clear();
        m_copied.reset();
        paste(std::nullopt);
    }

    // Types one to three random pieces into the area. The model does not follow the caret, so the
    // check asks only that the typed text stands somewhere in the area. Typing leaves the button
    // flags as they are.
    void typeIn(TMemo* area) {
        static const char* const pieces[] = {"x", "See ", " to 5", "M(o)", "\n"};
        QByteArray typed;
        for (int count = 1 + below(3); count > 0; --count) typed += pieces[below(5)];
        m_trail.last() += " \"" + QString::fromLatin1(typed).replace('\n', "\\n") + '"';
        const Areas before = areas();
        m_window.focus(area);
        for (char c : typed) {
            if (c == '\n') {
                QTest::keyClick(of(area), Qt::Key_Return);
            } else {
                QTest::keyClicks(of(area), QString(QLatin1Char(c)));
            }
        }
        // Only the area typed into changes, and it holds the typed text; Enter types CR LF.
        QVERIFY(bytesOf(area).contains(QByteArray(typed).replace("\n", "\r\n")));
        if (area != m_form->M_CapOut) QCOMPARE(bytesOf(m_form->M_CapOut), before.listing);
        if (area != m_form->M_Table) QCOMPARE(bytesOf(m_form->M_Table), before.table);
        QCOMPARE(bytesOf(m_form->M_Log), before.log);
    }

    void create() {
        const Areas before = areas();
        MessageBoxWatcher boxes;
        m_window.click(m_form->B_Create);
        QCOMPARE(boxes.count(), 0);
        // A click on the disabled button must change nothing.
        if (!m_createEnabled) return expectAreas(before);
        // One scan appends to the table and log areas as they stand.
        brisel::table::TextLineList table{before.table.toStdString()};
        brisel::table::TextLineList log{before.log.toStdString()};
        // The expected text comes from the same scan function, run on the bytes read before the
        // click. This checks that the window passes its areas to the scan and shows the result,
        // not that the scan itself is right.
        brisel::table::scan(before.listing.toStdString(), table, log);
        expectAreas({before.listing, QByteArray::fromStdString(table.text()),
                     QByteArray::fromStdString(log.text())});
        // A create uses up the listing: the button stays off until the next load or paste, even if
        // the listing is edited by hand.
        m_createEnabled = false;
        m_copyEnabled = m_saveEnabled = true;
    }

    void save() {
        // With just two names, a long sequence also saves over a file written earlier.
        const QString target = path(below(2) ? "table.brs" : "table");
        const Areas before = areas();
        MessageBoxWatcher boxes;
        // The answer to the file dialog is arranged before the click that opens it. With the
        // button disabled no dialog is expected, so none is arranged.
        if (m_saveEnabled) brisel::dialogs::typeIntoFileDialog(target);
        m_window.click(m_form->B_SaveTable);
        QCOMPARE(boxes.count(), 0);
        expectAreas(before);
        if (m_saveEnabled) QCOMPARE(readFile(target), before.table);
    }

    void saveBadly() {
        // Without an enabled Save Table there is no dialog to give a bad name to, so the step
        // becomes a plain save, which checks that the click does nothing.
        if (!m_saveEnabled) return save();
        const BadTarget& bad = badTargets[below(static_cast<int>(std::size(badTargets)))];
        const QString target = QString::fromUtf8(bad.name).startsWith('/')
                                   ? QString::fromUtf8(bad.name)
                                   : path(QString::fromUtf8(bad.name));
        m_trail.last() += " " + target;
        const Areas before = areas();
        MessageBoxWatcher boxes;
        m_window.save(target);
        // A full device takes an empty table: there is nothing to write.
        if (target == "/dev/full" && before.table.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
        } else {
            QCOMPARE(boxes.count(), 1);
            // The text for /dev/full has no "%1", so arg leaves it as it is.
            QCOMPARE(boxes.text, QString::fromUtf8(bad.message).arg(target));
        }
        expectAreas(before);
    }

    void cancelSave() {
        if (!m_saveEnabled) return save();
        // Hidden entries are included so that a temporary file left by the cancelled save would
        // show up. The comparison covers names, not contents.
        const QStringList before =
            QDir(m_window.folder()).entryList(QDir::AllEntries | QDir::Hidden);
        MessageBoxWatcher boxes;
        m_window.cancelSave();
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(QDir(m_window.folder()).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    void copy() {
        const Areas before = areas();
        m_window.click(m_form->B_CopyClip);
        expectAreas(before);
        // A click on the disabled button leaves the clipboard alone, so m_copied keeps its value.
        if (!m_copyEnabled) return;
        // What the clipboard holds for an empty table is the platform's affair.
        if (before.table.isEmpty()) {
            m_copied.reset();
            return;
        }
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        // The copy is checked in both its forms: the table's own bytes, and the text that other
        // programs read, where byte 80 must appear as U+20AC.
        QCOMPARE(clipboardBytes(), before.table);
        QCOMPARE(clipboardText(), QString::fromStdU16String(brisel::table::utf16OfWindows1252(
                                      before.table.toStdString())));
        m_copied = before.table;
    }

    void run(Command command) {
        switch (command) {
            case Command::load:
                return load();
            case Command::loadMissing:
                return loadMissing();
            case Command::cancelLoad:
                return cancelLoad();
            case Command::pasteText:
                return pasteText();
            case Command::pasteNothing:
                return pasteNothing();
            case Command::pasteCopied:
                // Until a copy has been made, or once its content has been replaced, there is
                // nothing to paste back, so another program's text is used.
                return m_copied ? paste(m_copied) : pasteText();
            case Command::typeInListing:
                return typeIn(m_form->M_CapOut);
            case Command::typeInTable:
                return typeIn(m_form->M_Table);
            case Command::create:
                return create();
            case Command::save:
                return save();
            case Command::saveBadly:
                return saveBadly();
            case Command::cancelSave:
                return cancelSave();
            case Command::copy:
                return copy();
        }
    }

    // What must hold after any step: the buttons as the model has them, the file without
    // write permission untouched, and no temporary file of a save left behind.
    void checkAfterStep() {
        QCOMPARE(steps(), expectedSteps());
        // These three buttons stay enabled whatever the commands did, so the model has no flags
        // for them.
        QVERIFY(m_form->B_LoadFile->enabled());
        QVERIFY(m_form->B_Paste->enabled());
        QVERIFY(m_form->Button1->enabled());
        QCOMPARE(readFile(path("locked.brs")), lockedContent);
        QCOMPARE(QDir(m_window.folder())
                     .entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot)
                     .filter(QRegularExpression("^\\.")),
                 QStringList());
    }

private Q_SLOTS:
    // Prepares the files once for all seeds. They cover LF and CR line ends, an empty file, a NUL
    // byte inside a line, a real listing and a binary program. The NUL text is given its length of
    // 23, since it would otherwise end at the NUL.
    void initTestCase() {
        m_window.startApplication();
        const QByteArray crOnly = QByteArray(smallListing).replace('\n', '\r');
        const std::array<std::pair<const char*, QByteArray>, 4> files = {{
            {"small.txt", smallListing},
            {"cr.txt", crOnly},
            {"empty.txt", QByteArray()},
            {"nul.txt", QByteArray("ab\r\ncd\0 See model M(x)\n", 23)},
        }};
        for (const auto& [name, bytes] : files) {
            QVERIFY(writeFile(path(name), bytes));
            m_loadable << path(name);
        }
        m_loadable << QStringLiteral(BRISEL_EXAMPLES "/chipmunks.txt")
                   << QStringLiteral("/bin/true");
        QVERIFY(writeFile(path("locked.brs"), lockedContent));
        // Permission is taken away only after the content is written. The expected "Permission
        // denied." needs an account bound by file permissions, which root is not.
        QVERIFY(QFile::setPermissions(path("locked.brs"),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }

    void cleanupTestCase() {
        QFile::setPermissions(path("locked.brs"), QFile::ReadOwner | QFile::WriteOwner);
    }

    // Runs before each data row, so every seed starts with a new window and a model that matches
    // it: three disabled buttons and nothing copied.
    void init() {
        m_window.openWindow();
        m_form = &m_window.form();
        m_createEnabled = m_copyEnabled = m_saveEnabled = false;
        m_copied.reset();
        m_trail.clear();
    }

    void cleanup() {
        if (QTest::currentTestFailed())
            qInfo("%s", qPrintable("The steps taken:\n  " + m_trail.join("\n  ")));
        m_window.closeWindow();
    }

    void stepButtonsFollowEveryCommand_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("stepCount");
        const int steps = qEnvironmentVariableIsSet("BRISEL_RANDOM_STEPS")
                              ? qEnvironmentVariableIntValue("BRISEL_RANDOM_STEPS")
                              : 150;
        // A given seed replaces the three standard rows, so a failing sequence can be repeated
        // alone. The step count applies in both cases.
        if (qEnvironmentVariableIsSet("BRISEL_RANDOM_SEED")) {
            const auto seed = qEnvironmentVariable("BRISEL_RANDOM_SEED").toUInt();
            QTest::addRow("seed %u", seed) << seed << steps;
            return;
        }
        for (const unsigned seed : {1u, 2u, 3u}) QTest::addRow("seed %u", seed) << seed << steps;
    }

    void stepButtonsFollowEveryCommand() {
        QFETCH(unsigned, seed);
        QFETCH(int, stepCount);
        qInfo("seed %u, %d steps (BRISEL_RANDOM_SEED=%u runs this sequence alone)", seed, stepCount,
              seed);
        // Seeding comes before the first draw. Each further call of below shifts the commands that
        // follow, so an added draw changes the sequences of known seeds.
        m_random.seed(seed);
        QCOMPARE(steps(), QStringLiteral("---"));
        for (int step = 1; step <= stepCount; ++step) {
            const auto command = static_cast<Command>(below(commandCount));
            // Entered before the command runs, so that a failing step is the last one listed and
            // the command can add its file or typed text to the entry.
            m_trail << QStringLiteral("%1. %2").arg(step).arg(QString::fromLatin1(nameOf(command)));
            run(command);
            if (QTest::currentTestFailed()) return;
            // The expected buttons are noted before they are checked, so the trail shows them when
            // checkAfterStep fails.
            m_trail.last() += " -> " + expectedSteps();
            checkAfterStep();
            if (QTest::currentTestFailed()) return;
        }
    }
};

QTEST_MAIN(RandomCommandsTest)
#include "tst_random_commands.moc"
