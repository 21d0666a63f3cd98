// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class TForm1;
class TMemo;

/// Small probes that the window tests share: files in and out, and what the window shows.
namespace brisel::probe {

/// The bytes of the file at `path`, or "<unreadable>".
QByteArray readFile(const QString& path);

/// Makes `bytes` the whole content of the file at `path`; false when that fails.
bool writeFile(const QString& path, const QByteArray& bytes);

/// The bytes that a text area holds.
QByteArray bytesOf(const TMemo* memo);

/// What loading a file of these bytes must put in the listing area, written out plainly: the
/// bytes up to the first NUL, each CR LF, lone CR and lone LF one CR LF.
QByteArray asLoaded(const QByteArray& file);

/// The bytes of a text copied in Brisel, as the clipboard keeps them for Brisel's own paste.
QByteArray clipboardBytes();

/// The clipboard's plain text, as another program reads it.
QString clipboardText();

/// The step buttons Create Table, Copy to Clipboard and Save Table, "E" for an enabled one and
/// "-" for a disabled one: "E--" after a load.
QString stepStates(const TForm1& form);

}  // namespace brisel::probe
