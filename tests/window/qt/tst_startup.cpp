// SPDX-License-Identifier: GPL-3.0-or-later
// The real brisel program started where no window can open: one line on standard error and
// status 1, never an abort; and started where one can, it runs.
#include <QProcess>
#include <QTest>

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aWindowThatCannotOpenEndsWithOneLineAndStatus1_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");  // DISPLAY; null: unset
        QTest::addColumn<QString>("reason");  // how the line goes on after "cannot open a window: "
        QTest::addRow("no display") << "xcb" << QString() << "could not connect to display";
        QTest::addRow("a display that is not there") << "xcb"
                                                     << ":2047"
                                                     << "could not connect to display :2047";
        QTest::addRow("no such platform plugin")
            << "nosuch" << QString() << "Could not find the Qt platform plugin \"nosuch\" in \"\"";
    }

    void aWindowThatCannotOpenEndsWithOneLineAndStatus1() {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, reason);
        QProcess brisel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        if (!display.isNull()) environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", platform);
        brisel.setProcessEnvironment(environment);
        brisel.start(QStringLiteral(BRISEL_PROGRAM), {});
        QVERIFY(brisel.waitForFinished(30000));
        QCOMPARE(brisel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(brisel.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(brisel.readAllStandardError()),
                 "cannot open a window: " + reason + "\n");
        QCOMPARE(brisel.readAllStandardOutput(), QByteArray());
    }

    // The check stops nothing that can run: with a platform that needs no display the window
    // opens and waits for the user.
    void aWindowThatCanOpenRuns() {
        QProcess brisel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        brisel.setProcessEnvironment(environment);
        brisel.start(QStringLiteral(BRISEL_PROGRAM), {});
        QVERIFY(brisel.waitForStarted(30000));
        QVERIFY(!brisel.waitForFinished(2000));
        brisel.kill();
        QVERIFY(brisel.waitForFinished(30000));
        QVERIFY(!brisel.readAllStandardError().contains("cannot open a window"));
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
