// SPDX-License-Identifier: GPL-3.0-or-later
#include "tfiledialog.h"

#include "tform.h"

TFileDialog::TFileDialog(TForm* owner, const QString& name, QFileDialog::AcceptMode mode)
    : QObject(owner), m_owner(owner), m_mode(mode) {
    setObjectName(name);
}

bool TFileDialog::execute() {
    QFileDialog dialog(m_owner);
    // The chooser carries the component's name, so that it can be told apart on screen.
    dialog.setObjectName(objectName());
    dialog.setAcceptMode(m_mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (m_mode == QFileDialog::AcceptSave) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!m_fileName.isEmpty()) dialog.selectFile(m_fileName);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    m_fileName = chosen.first();
    return true;
}

TOpenDialog::TOpenDialog(TForm* owner, const QString& name)
    : TFileDialog(owner, name, QFileDialog::AcceptOpen) {}

TSaveDialog::TSaveDialog(TForm* owner, const QString& name)
    : TFileDialog(owner, name, QFileDialog::AcceptSave) {}
