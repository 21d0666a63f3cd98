// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>

#include "platform/tfiledialog.h"
#include "platform/tform.h"
#include "qt_support.h"

using namespace brisel::qt;

namespace {

bool holdsWildcard(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Qt's own file chooser, in which a name holding "*" or "?" is a pattern, never a file: confirming
// it lists only the entries whose names match it and keeps the chooser open, so that no file of
// such a name is created or opened by accident.
class PatternFileDialog : public QFileDialog {
public:
    explicit PatternFileDialog(QWidget* parent) : QFileDialog(parent) {}

    // Lists the entries of the folder of `path` whose names match its last part, and keeps the
    // pattern in the name box. Folders stay listed, so that the user can move on.
    void applyPattern(const QString& path) {
        const QFileInfo place(path);
        if (QFileInfo(place.path()).isDir()) setDirectory(place.path());
        const QString pattern = place.fileName();
        // The "Files of type" box shows the pattern; the list is then filtered by the pattern
        // whole, as the box would split it at blanks.
        setNameFilter(pattern);
        if (auto* model = findChild<QFileSystemModel*>()) model->setNameFilters({pattern});
        if (auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nameBox->setText(pattern);
    }

protected:
    void accept() override {
        const QString chosen = selectedFiles().value(0);
        if (holdsWildcard(QFileInfo(chosen).fileName())) {
            applyPattern(chosen);
            return;
        }
        QFileDialog::accept();
    }
};

}  // namespace

bool TFileDialog::execute() {
    PatternFileDialog dialog(widgetOf(*m_owner));
    // The chooser carries the component's name, so that it can be told apart on screen.
    dialog.setObjectName(toQString(name()));
    dialog.setAcceptMode(m_kind == Kind::save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (m_kind == Kind::save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString preset = toQString(m_fileName);
    if (!preset.isEmpty()) {
        dialog.selectFile(preset);
        if (holdsWildcard(QFileInfo(preset).fileName()))
            dialog.applyPattern(dialog.directory().absoluteFilePath(preset));
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    m_fileName = toUtf8(chosen.first());
    return true;
}
