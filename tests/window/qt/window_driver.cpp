// SPDX-License-Identifier: GPL-3.0-or-later
// The behaviour table's driver on Qt: Qt's own file dialogs and message boxes, answered by
// timers while they run their loops.
#include "window_driver.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "dialog_driver.h"
#include "platform/qt/qt_results_window.h"
#include "platform/qt/qt_widgets.h"
#include "platform/tapplication.h"
#include "platform/tform.h"

namespace brisel::driver {

void startApplication(TApplication& application) {
    // Keeps file and message dialogs as Qt widgets in this process, which the timers can find and
    // answer; a native dialog would not be reachable that way. Set before the application is
    // initialized, so it already holds for the first dialog.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    application.initialize();
    application.setTitle("Brisel");
}

void showWindow(TForm& form) {
    form.show();
    QWidget* window = brisel::qt::of(&form);
    // Asks for activation before waiting for it. The result of the wait is discarded, so a window
    // that does not become active in time is not reported here.
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window);
}

namespace {

// Shared by the confirm and cancel functions below, which pass out its address, and read back by
// lastOfferedName(). It has file scope because the dialog is answered after those functions have
// returned.
QString offeredName;

}  // namespace

// Call this before the action that opens the dialog: once the dialog runs its own loop, the caller
// is blocked until it is answered.
void confirmNextFileDialog(const std::string& path) {
    brisel::dialogs::typeIntoFileDialog(QString::fromStdString(path), &offeredName);
}

std::string lastOfferedName() { return offeredName.toStdString(); }

void cancelNextFileDialog() { brisel::dialogs::cancelFileDialog(&offeredName); }

void setClipboardText(const std::string& text) {
    // The clipboard takes ownership in setMimeData(), so nothing is deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), QByteArray::fromStdString(text));
    QApplication::clipboard()->setMimeData(data);
}

std::string clipboardText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // A clipboard without text also gives an empty string, so callers cannot tell it from empty
    // text.
    return data ? data->text().toStdString() : std::string();
}

void clearClipboard() { QApplication::clipboard()->clear(); }

namespace {

// The first ResultsWindow among the top-level widgets decides: if it is hidden the search ends
// with null, so a closed window that still exists counts as absent.
QWidget* resultsWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (dynamic_cast<brisel::qt::ResultsWindow*>(widget))
            return widget->isVisible() ? widget : nullptr;
    }
    return nullptr;
}

// Looks a child up by type and object name, so the names used below must match those set in the
// window. Null means either no visible window or no such child.
template <typename Part>
Part* partOf(const char* name) {
    QWidget* window = resultsWindow();
    return window ? window->findChild<Part*>(QString::fromLatin1(name)) : nullptr;
}

}  // namespace

ResultsView resultsView() {
    ResultsView view;
    auto* table = partOf<QTableView>("estimatesTable");
    if (!table) return view;
    view.open = true;
    // Reads the model rather than the painted table, so rows scrolled out of sight are included.
    const QAbstractItemModel* rows = table->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < rows->columnCount(); ++column)
            cells.push_back(rows->data(rows->index(row, column)).toString().toStdString());
        view.rows.push_back(std::move(cells));
    }
    view.summary = partOf<QLabel>("summary")->text().toStdString();
    auto* tabs = partOf<QTabBar>("chartTabs");
    auto* list = partOf<QComboBox>("chartList");
    // The tab bar wins if both are visible. With three tabs and the second selected, picker is
    // "tabs", sections has three entries and shownSection is 1; with "none", the last two keep
    // their defaults.
    view.picker = tabs->isVisible() ? "tabs" : list->isVisible() ? "list" : "none";
    if (tabs->isVisible()) {
        for (int tab = 0; tab < tabs->count(); ++tab)
            view.sections.push_back(tabs->tabText(tab).toStdString());
        view.shownSection = tabs->currentIndex();
    } else if (list->isVisible()) {
        for (int item = 0; item < list->count(); ++item)
            view.sections.push_back(list->itemText(item).toStdString());
        view.shownSection = list->currentIndex();
    }
    return view;
}

// Describes a cell as words separated by spaces, with the tooltip last in braces: a bold cell in a
// spanning row with tooltip "x" gives "bold spans {x}", a plain one an empty string.
std::string resultsCellLook(int row, int column) {
    auto* table = partOf<QTableView>("estimatesTable");
    if (!table) return "<no results window>";
    const QModelIndex cell = table->model()->index(row, column);
    const QFont font = cell.data(Qt::FontRole).value<QFont>();
    std::string look;
    auto add = [&look](const char* word) { look += (look.empty() ? "" : " ") + std::string(word); };
    // Without a font from the model, value<QFont>() yields a default font, so validity is checked
    // to keep that font's weight from counting.
    if (cell.data(Qt::FontRole).isValid() && font.bold()) add("bold");
    if (cell.data(Qt::BackgroundRole).isValid() && font.italic()) add("tinted");
    // Looks at the row's first column whatever cell was asked for, so each cell of a spanning row
    // reports it.
    if (table->columnSpan(row, 0) > 1) add("spans");
    const QString hint = cell.data(Qt::ToolTipRole).toString();
    if (!hint.isEmpty()) look += (look.empty() ? "{" : " {") + hint.toStdString() + "}";
    return look;
}

void pickResultsRow(int row) {
    auto* table = partOf<QTableView>("estimatesTable");
    const QRect place = table->visualRect(table->model()->index(row, 1));
    if (!place.isValid()) table->scrollTo(table->model()->index(row, 1));
    // The click goes to the viewport, whose coordinates visualRect() uses. The rectangle is
    // computed afresh because scrolling may have moved the row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, 1)).center());
}

void pickResultsSection(int section) {
    auto* tabs = partOf<QTabBar>("chartTabs");
    auto* list = partOf<QComboBox>("chartList");
    if (tabs->isVisible()) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(section).center());
    } else if (list->isVisible()) {
        // As the list's own view reports a choice.
        list->setCurrentIndex(section);
        // setCurrentIndex() alone does not emit activated(), which Qt reserves for user choices.
        // Emitting it after the index is set lets handlers see the new section.
        emit list->activated(section);
    }
}

void pressResultsButton(const std::string& caption) {
    QWidget* window = resultsWindow();
    if (!window) return;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // The caption must equal the button's text exactly, including any "&" mnemonic mark.
        // Without a match nothing is clicked and nothing is reported.
        if (button->text().toStdString() == caption) QTest::mouseClick(button, Qt::LeftButton);
    }
}

void drawResultsWindow() {
    if (QWidget* window = resultsWindow()) {
        // Pending events such as layout changes are handled first; repaint() then paints at once
        // instead of queuing an update.
        QApplication::processEvents();
        window->repaint();
    }
}

void closeResultsWindow() {
    if (QWidget* window = resultsWindow()) window->close();
}

bool clipboardHoldsPicture() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // An offered image format is not enough: the picture must also decode to a non-null image.
    return data && data->hasImage() && !QApplication::clipboard()->image().isNull();
}

struct ErrorBoxes::Impl {
    brisel::dialogs::MessageBoxWatcher watcher;
};

ErrorBoxes::ErrorBoxes() : m_impl(std::make_unique<Impl>()) {}

// Defaulted here, where Impl is complete, as the unique_ptr needs to delete it.
ErrorBoxes::~ErrorBoxes() = default;

int ErrorBoxes::count() const { return m_impl->watcher.count(); }

std::string ErrorBoxes::caption() const { return m_impl->watcher.title.toStdString(); }

std::string ErrorBoxes::text() const { return m_impl->watcher.text.toStdString(); }

}  // namespace brisel::driver
