// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>

class TForm;

/// A modal file chooser. `execute` shows it with the file name preset and reports whether the
/// user confirmed; the confirmed choice is then the file name, as a full path. A name holding
/// "*" or "?", preset or typed, is a pattern: the chooser lists only the entries whose names
/// match it and stays open, so such a name is never returned.
class TFileDialog : public QObject {
public:
    bool execute();

    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

protected:
    TFileDialog(TForm* owner, const QString& name, QFileDialog::AcceptMode mode);

private:
    TForm* m_owner;
    QFileDialog::AcceptMode m_mode;
    QString m_fileName;
};

/// Chooses a file to read. Any name is accepted, also of a file or folder that does not exist.
class TOpenDialog : public TFileDialog {
public:
    TOpenDialog(TForm* owner, const QString& name);
};

/// Chooses a file to write. No extension is added and an existing file is not questioned.
class TSaveDialog : public TFileDialog {
public:
    TSaveDialog(TForm* owner, const QString& name);
};
