// SPDX-License-Identifier: GPL-3.0-or-later
// The window, headless: how long it takes to show, and for listings of 1, 10 and 50 MB how long
// "Load File", "Create Table" and "Save Table" take, the longest time the event loop stood still
// meanwhile, the time a key typed in the middle of the listing takes, and the process's peak
// memory. The peak counts from the start of the process, so each size is meant to run in a
// process of its own: window_bench --benchmark_filter=Window/50MB
// Also how long "Chart and Export" takes to show the results window of a table of 1,000
// estimate rows, and to build it again when it is raised.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "briselmain.h"
#include "listings.h"
#include "platform/qt/qt_widgets.h"
#include "table/convert.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux, so MiB
}

// Stands in for the user in the next file dialog: types `path` and confirms it, and notes the
// moment of confirming, when the command's own work starts.
void chooseInNextFileDialog(const QString& path, Clock::time_point& confirmed) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, path, &confirmed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        confirmed = Clock::now();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    timer->start();
}

// Closes every message box that shows while it lives, keeping the first one's text: a command
// that failed.
class MessageBoxCloser {
public:
    MessageBoxCloser() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (m_text.isEmpty()) m_text = box->text();
            box->reject();
        });
        m_timer.start();
    }

    const QString& text() const { return m_text; }

private:
    QTimer m_timer;
    QString m_text;
};

// The longest time between two turns of the event loop while it lives.
class StillnessWatch {
public:
    StillnessWatch() {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        m_connections[0] =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { turn(); });
        m_connections[1] = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                            [this] { turn(); });
    }
    ~StillnessWatch() {
        for (const auto& connection : m_connections) QObject::disconnect(connection);
    }
    StillnessWatch(const StillnessWatch&) = delete;
    StillnessWatch& operator=(const StillnessWatch&) = delete;

    double longestSeconds() {
        turn();
        return m_longest;
    }

private:
    void turn() {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, secondsBetween(m_last, now));
        m_last = now;
    }

    Clock::time_point m_last = Clock::now();
    double m_longest = 0;
    QMetaObject::Connection m_connections[2];
};

// Lets the window handle what the command left, repaints included.
void settle() {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

double showSeconds = 0;
double showPeakMegabytes = 0;

void BM_WindowShown(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(showSeconds);
    state.counters["show_s"] = showSeconds;
    state.counters["peak_MB"] = showPeakMegabytes;
}

void BM_Window(benchmark::State& state, std::size_t megabytes) {
    QTemporaryDir folder;
    const QString listing = folder.filePath(QStringLiteral("listing.txt"));
    if (!brisel::bench::writeRealisticListing(listing.toStdString(), megabytes << 20)) {
        state.SkipWithError("cannot write the listing");
        return;
    }
    double load = 0, create = 0, save = 0, stillDuringLoad = 0, key = 0;
    const MessageBoxCloser messages;
    for (auto _ : state) {
        Clock::time_point confirmed;
        {
            StillnessWatch watch;
            chooseInNextFileDialog(listing, confirmed);
            Form1->B_LoadFile->click();
            settle();
            load = secondsBetween(confirmed, Clock::now());
            stillDuringLoad = watch.longestSeconds();
        }
        auto start = Clock::now();
        Form1->B_Create->click();
        settle();
        create = secondsBetween(start, Clock::now());

        chooseInNextFileDialog(folder.filePath(QStringLiteral("table.brs")), confirmed);
        Form1->B_SaveTable->click();
        settle();
        save = secondsBetween(confirmed, Clock::now());

        // A key typed in the middle of the listing, where the text has to make room first.
        TMemo* area = Form1->M_CapOut;
        area->setFocus();
        brisel::qt::of(area)->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                                            static_cast<unsigned long>(area->size() / 2));
        settle();
        start = Clock::now();
        QTest::keyClick(brisel::qt::of(area), Qt::Key_X);
        brisel::qt::of(area)->repaint();
        key = secondsBetween(start, Clock::now());
        state.SetIterationTime(load + create + save);
    }
    if (!messages.text().isEmpty()) {
        state.SkipWithError(messages.text().toStdString().c_str());
    } else if (Form1->M_Table->size() == 0) {
        state.SkipWithError("no table was made");
    }
    state.counters["listing_MB"] = static_cast<double>(QFileInfo(listing).size()) / (1 << 20);
    state.counters["table_MB"] = static_cast<double>(Form1->M_Table->size()) / (1 << 20);
    state.counters["load_s"] = load;
    state.counters["create_s"] = create;
    state.counters["save_s"] = save;
    state.counters["still_s"] = stillDuringLoad;
    state.counters["key_s"] = key;
    state.counters["peak_MB"] = peakMegabytes();
}

// A table of exactly `rows` estimate rows, cut from the table of a realistic listing, and that
// listing.
std::pair<std::string, std::string> tableOfRows(int rows) {
    for (std::size_t bytes = std::size_t{1} << 20;; bytes *= 2) {
        std::string listing = brisel::bench::realisticListing(bytes);
        const std::string table = brisel::table::convertListing(listing).table;
        int seen = 0;
        bool belowHeader = false;
        for (std::size_t start = 0; start < table.size();) {
            const std::size_t lineEnd = table.find("\r\n", start);
            if (lineEnd == std::string::npos) break;
            const std::size_t end = lineEnd + 2;
            const std::string_view line(table.data() + start, end - start);
            if (line.starts_with("Model\tN\t")) {
                belowHeader = true;
            } else if (line.starts_with("-----")) {
                belowHeader = false;
            } else if (belowHeader && ++seen == rows) {
                return {table.substr(0, end), std::move(listing)};
            }
            start = end;
        }
    }
}

void BM_ResultsWindow(benchmark::State& state, int rows) {
    const auto [table, listing] = tableOfRows(rows);
    Form1->M_CapOut->Lines->setText(listing);
    Form1->M_Table->Lines->setText(table);
    Form1->B_Results->setEnabled(true);
    settle();
    double open = 0, reopen = 0;
    const MessageBoxCloser messages;
    QWidget* window = nullptr;
    for (auto _ : state) {
        auto start = Clock::now();
        Form1->B_Results->click();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("ResultsWindow")) window = widget;
        if (!window || !QTest::qWaitForWindowExposed(window)) break;
        settle();
        open = secondsBetween(start, Clock::now());

        // Raised again, it is built anew from the table area.
        start = Clock::now();
        Form1->B_Results->click();
        settle();
        reopen = secondsBetween(start, Clock::now());
        state.SetIterationTime(open);
    }
    if (!window) {
        state.SkipWithError("the results window did not show");
    } else if (!messages.text().isEmpty()) {
        state.SkipWithError(messages.text().toStdString().c_str());
    }
    state.counters["rows"] = rows;
    state.counters["open_s"] = open;
    state.counters["rebuild_s"] = reopen;
    state.counters["peak_MB"] = peakMegabytes();
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = Clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApplication(argc, argv);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TApplication application;
    application.initialize();
    application.setTitle("Brisel");
    application.createForm(Form1);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(brisel::qt::of(Form1))) return 1;
    settle();
    showSeconds = secondsBetween(started, Clock::now());
    showPeakMegabytes = peakMegabytes();

    benchmark::RegisterBenchmark("BM_WindowShown", BM_WindowShown)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    // scripts/bench runs the first three; the last is the largest listing that an area takes.
    const std::size_t largest = (TMemo::capacity >> 20) - 1;
    for (const std::size_t megabytes :
         {std::size_t{1}, std::size_t{10}, std::size_t{50}, largest}) {
        const std::string name = "BM_Window/" + std::to_string(megabytes) + "MB";
        benchmark::RegisterBenchmark(name.c_str(), BM_Window, megabytes)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_ResultsWindow/1000rows", BM_ResultsWindow, 1000)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
