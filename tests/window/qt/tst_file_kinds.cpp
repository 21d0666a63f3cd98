// SPDX-License-Identifier: GPL-3.0-or-later
// Files that are no plain files, chosen in the real window's Load File and Save Table dialogs:
// a FIFO, a socket or a terminal on which nobody types would keep the window waiting for another
// program, so both commands refuse it at once with their usual message; devices that answer at
// once work as files do.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>

#include "briselmain.h"
#include "dialog_driver.h"
#include "platform/qt/qt_widgets.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;
using brisel::qt::of;

namespace {

// Should the window wait after all, this closes the test's own hold on a FIFO, opens both ends
// of each FIFO for a moment and types a line on the terminal, again and again after the first
// 30 seconds, so that the test fails instead of hanging. A window that does not wait is done
// long before, however loaded the machine.
class Release {
public:
    Release(QList<QByteArray> fifos, std::atomic<int>& holder, int terminal)
        : m_fifos(std::move(fifos)),
          m_holder(holder),
          m_terminal(terminal),
          m_thread([this] { run(); }) {}
    ~Release() {
        m_stop = true;
        m_thread.join();
    }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

    // Whether the window waited until this had to release it.
    bool released() const { return m_released; }

private:
    void run() {
        using namespace std::chrono_literals;
        const auto start = std::chrono::steady_clock::now();
        while (!m_stop) {
            std::this_thread::sleep_for(20ms);
            if (std::chrono::steady_clock::now() - start < 30s) continue;
            m_released = true;
            if (const int held = m_holder.exchange(-1); held >= 0) ::close(held);
            for (const QByteArray& fifo : m_fifos) {
                const int fd = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
            if (::write(m_terminal, "\n", 1) != 1) continue;
        }
    }

    QList<QByteArray> m_fifos;
    std::atomic<int>& m_holder;
    int m_terminal;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_released = false;
    std::thread m_thread;
};

}  // namespace

class FileKindsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm1> m_form;
    QTemporaryDir m_folder;
    std::atomic<int> m_heldFifo = -1;
    int m_terminal = -1;  // the other end of a terminal on which nobody types
    QString m_terminalName;

    QString path(const QString& name) const { return m_folder.filePath(name); }

    Release releaseWaiters() {
        return Release({QFile::encodeName(path("pipe")), QFile::encodeName(path("held-pipe"))},
                       m_heldFifo, m_terminal);
    }

    // A built table, so that a failed load shows that it keeps the table and the log.
    void buildTable() {
        QApplication::clipboard()->setText(QStringLiteral(
            " See model M(o)\r\n Population estimate is 5 with standard error 1\r\n"));
        QTest::mouseClick(of(m_form->B_Paste), Qt::LeftButton);
        QTest::mouseClick(of(m_form->B_Create), Qt::LeftButton);
        QCOMPARE(stepStates(*m_form), QStringLiteral("-EE"));
    }

private Q_SLOTS:
    void initTestCase() {
        // A window that did wait and was released could write into a FIFO nobody reads.
        std::signal(SIGPIPE, SIG_IGN);
        m_application = std::make_unique<TApplication>();
        m_application->initialize();
        m_application->setTitle("Brisel");
        QVERIFY(m_folder.isValid());
        QVERIFY(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0666) == 0);
        QVERIFY(::mkfifo(QFile::encodeName(path("held-pipe")).constData(), 0666) == 0);
        QVERIFY(QFile::link(QStringLiteral("pipe"), path("link-to-pipe")));
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketName = QFile::encodeName(path("socket"));
        QVERIFY(socketName.size() < qsizetype(sizeof address.sun_path));
        std::strncpy(address.sun_path, socketName.constData(), sizeof address.sun_path - 1);
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        ::close(listener);
        m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(m_terminal >= 0);
        QVERIFY(::grantpt(m_terminal) == 0 && ::unlockpt(m_terminal) == 0);
        m_terminalName = QFile::decodeName(::ptsname(m_terminal));
    }

    void cleanupTestCase() { ::close(m_terminal); }

    void init() {
        // Another program holds this FIFO open at both ends, so opening it would not wait, but
        // reading it would.
        m_heldFifo = ::open(QFile::encodeName(path("held-pipe")).constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(m_heldFifo >= 0);
        m_form = std::make_unique<TForm1>(m_application.get());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(of(m_form.get())));
    }

    void cleanup() {
        m_form.reset();
        if (const int held = m_heldFifo.exchange(-1); held >= 0) ::close(held);
    }

    void loadRefusesWhatWouldWaitAndReadsDevices_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");  // %1 the full path; empty: the load works
        const QString refused =
            QStringLiteral("Cannot open file %1: Resource temporarily unavailable.");
        QTest::addRow("a FIFO") << path("pipe") << refused;
        QTest::addRow("a FIFO another program holds open") << path("held-pipe") << refused;
        QTest::addRow("a link to a FIFO") << path("link-to-pipe") << refused;
        QTest::addRow("a socket") << path("socket")
                                  << QStringLiteral(
                                         "Cannot open file %1: No such device or address.");
        QTest::addRow("a terminal on which nobody types") << m_terminalName << refused;
        QTest::addRow("/dev/null, empty") << "/dev/null" << QString();
        QTest::addRow("/dev/zero, with no text before its first NUL")
            << "/dev/zero"
            << QStringLiteral("The file %1 holds no text before its first NUL byte.");
    }

    void loadRefusesWhatWouldWaitAndReadsDevices() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        buildTable();
        const QByteArray table = bytesOf(m_form->M_Table);
        const QByteArray log = bytesOf(m_form->M_Log);
        const Release release = releaseWaiters();
        MessageBoxWatcher boxes;
        brisel::dialogs::typeIntoFileDialog(file);
        QTest::mouseClick(of(m_form->B_LoadFile), Qt::LeftButton);
        QVERIFY2(!release.released(), "the load waited until the test released the file");
        QCOMPARE(bytesOf(m_form->M_CapOut), QByteArray());
        if (message.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
            QCOMPARE(bytesOf(m_form->M_Table), QByteArray());
            QCOMPARE(stepStates(*m_form), QStringLiteral("E--"));
        } else {
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.title, QStringLiteral("Brisel"));
            QCOMPARE(boxes.text, message.arg(file));
            QCOMPARE(boxes.icon, int(QMessageBox::Critical));
            QCOMPARE(bytesOf(m_form->M_Table), table);
            QCOMPARE(bytesOf(m_form->M_Log), log);
            QCOMPARE(stepStates(*m_form), QStringLiteral("-EE"));
        }
    }

    void saveRefusesWhatWouldWaitAndWritesDevices_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");  // %1 the full path; empty: the save works
        const QString refused =
            QStringLiteral("Cannot create file %1: Resource temporarily unavailable.");
        QTest::addRow("a FIFO") << path("pipe") << refused;
        QTest::addRow("a FIFO another program holds open") << path("held-pipe") << refused;
        QTest::addRow("a link to a FIFO") << path("link-to-pipe") << refused;
        QTest::addRow("a socket") << path("socket") << refused;
        QTest::addRow("a terminal") << m_terminalName << QString();
        QTest::addRow("/dev/null") << "/dev/null" << QString();
        QTest::addRow("/dev/zero") << "/dev/zero" << QString();
    }

    void saveRefusesWhatWouldWaitAndWritesDevices() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        buildTable();
        const QByteArray table = bytesOf(m_form->M_Table);
        const QFileInfo before(file);
        const Release release = releaseWaiters();
        MessageBoxWatcher boxes;
        brisel::dialogs::typeIntoFileDialog(file);
        QTest::mouseClick(of(m_form->B_SaveTable), Qt::LeftButton);
        QVERIFY2(!release.released(), "the save waited until the test released the file");
        if (message.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
        } else {
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.title, QStringLiteral("Brisel"));
            QCOMPARE(boxes.text, message.arg(file));
        }
        QCOMPARE(bytesOf(m_form->M_Table), table);
        QCOMPARE(stepStates(*m_form), QStringLiteral("-EE"));
        // The file is left what it was: nothing was renamed over it.
        const QFileInfo after(file);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isFile(), before.isFile());
        QCOMPARE(after.exists(), before.exists());
        QCOMPARE(
            QDir(m_folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{"held-pipe", "link-to-pipe", "pipe", "socket"}));
    }
};

QTEST_MAIN(FileKindsTest)
#include "tst_file_kinds.moc"
