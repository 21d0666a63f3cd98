// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_driver.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace brisel::dialogs {

// Answers modal windows from timers, because the click that opens one does not return until it
// closes, while the window's own event loop keeps timers running. A file dialog is handled by an
// action armed before the click, which runs once on the first modal window found. Message boxes
// are handled by a watcher that polls for as long as it lives. Both look every 10 ms, and the
// one-shot timer gives up after 1000 empty looks.
void whenModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, tries, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 1000) return;
        // Stopped before the action runs, since the action may open another modal window whose
        // event loop would fire this timer again.
        timer->stop();
        timer->deleteLater();
        if (modal) action(modal);
    });
    timer->start();
}

namespace {

// Looks the box up by the object name it has in Qt's own file dialog; null when there is no such
// child.
QLineEdit* nameBox(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

}  // namespace

// Returns at once; `seenName` is written later, when the dialog shows, so it must still exist
// then.
void typeIntoFileDialog(const QString& path, QString* seenName) {
    whenModal([path, seenName](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return;
        QLineEdit* edit = nameBox(dialog);
        if (seenName) *seenName = edit ? edit->text() : QString();
        // The dialog drops the entry selected in its list for a typed name only while its
        // name box holds the focus, as it does when the user types.
        if (edit) {
            QApplication::setActiveWindow(dialog);
            edit->setFocus();
            edit->setText(path);
        }
        // Press the dialog's own Open or Save button, as a user would.
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* confirm = nullptr;
        if (buttons) {
            confirm = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                          ? QDialogButtonBox::Save
                                          : QDialogButtonBox::Open);
        }
        if (confirm && confirm->isEnabled()) {
            confirm->click();
        } else {
            // QFileDialog::accept is protected, so it is called by name.
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
}

void cancelFileDialog(QString* seenName) {
    whenModal([seenName](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return;
        if (seenName) {
            QLineEdit* edit = nameBox(dialog);
            *seenName = edit ? edit->text() : QString();
        }
        dialog->reject();
    });
}

MessageBoxWatcher::MessageBoxWatcher() : m_timer(new QTimer) {
    m_timer->setInterval(10);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { look(); });
    m_timer->start();
}

// Deleting the timer ends the polling, so look() cannot run on a destroyed watcher.
MessageBoxWatcher::~MessageBoxWatcher() { delete m_timer; }

void MessageBoxWatcher::look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    // Later boxes are counted and closed, but only the first is recorded.
    if (++m_count == 1) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = static_cast<int>(box->standardButtons());
    }
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->click();
    } else {
        box->reject();
    }
}

}  // namespace brisel::dialogs
