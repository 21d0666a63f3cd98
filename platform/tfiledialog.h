// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "tcontrol.h"

class TForm;

/// A modal file chooser. `execute` shows it with the file name preset and reports whether the
/// user confirmed; the confirmed choice is then the file name, as a full path (UTF-8). A name
/// holding "*" or "?", preset or typed, is a pattern: the chooser lists only the entries whose
/// names match it and stays open, so such a name is never returned.
class TFileDialog : public TComponent {
public:
    bool execute();

    const std::string& fileName() const { return m_fileName; }
    void setFileName(std::string_view fileName) { m_fileName = fileName; }

protected:
    enum class Kind { open, save };
    TFileDialog(TForm* owner, std::string_view name, Kind kind);

private:
    TForm* m_owner;
    Kind m_kind;
    std::string m_fileName;
};

/// Chooses a file to read. Any name is accepted, also of a file or folder that does not exist.
class TOpenDialog : public TFileDialog {
public:
    TOpenDialog(TForm* owner, std::string_view name) : TFileDialog(owner, name, Kind::open) {}
};

/// Chooses a file to write. No extension is added and an existing file is not questioned.
class TSaveDialog : public TFileDialog {
public:
    TSaveDialog(TForm* owner, std::string_view name) : TFileDialog(owner, name, Kind::save) {}
};
