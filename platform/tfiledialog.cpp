// SPDX-License-Identifier: GPL-3.0-or-later
#include "tfiledialog.h"

#include "tform.h"

// Registers the dialog with its form and keeps the form again as a TForm, since TComponent's own
// pointer is private.
TFileDialog::TFileDialog(TForm* owner, std::string_view name, Kind kind)
    : TComponent(owner, name), m_owner(owner), m_kind(kind) {}
