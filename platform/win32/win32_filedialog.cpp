// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>
// The system headers below need the types that windows.h declares.
#include <commdlg.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/tfiledialog.h"
#include "platform/tform.h"
#include "win32_control.h"
#include "win32_text.h"

using namespace brisel::win32;

namespace {

// Room for a long path, which Windows allows up to 32767 characters.
constexpr std::size_t nameRoom = 32768;

// The "Files of type" list: for a preset name that is a pattern, the pattern itself first, under
// a name (so that the list starts as confirming the pattern would leave it), then every file.
// Each entry is a name and its pattern, each ended by a NUL, the list by one more.
std::wstring filterFor(const std::wstring& name) {
    const std::size_t folderEnd = name.find_last_of(L"\\/");
    const std::wstring last = folderEnd == std::wstring::npos ? name : name.substr(folderEnd + 1);
    std::wstring filter;
    if (last.find_first_of(L"*?") != std::wstring::npos && last != L"*.*") {
        const std::wstring kind = last == L"*.brs" ? L"Tables of estimates" : L"Matching files";
        filter += kind + L" (" + last + L")" + L'\0' + last + L'\0';
    }
    filter += std::wstring(L"All files (*.*)") + L'\0' + L"*.*" + L'\0';
    return filter;
}

}  // namespace

// Windows's own file dialogs, in Explorer style. Without a default extension, an overwrite
// question or a check that the file or its folder exists, a name is used exactly as typed, and
// a name holding "*" or "?" filters the list natively and keeps the dialog open.
bool TFileDialog::execute() {
    const std::wstring preset = toWide(fileName());
    std::vector<wchar_t> name(nameRoom, L'\0');
    preset.copy(name.data(), std::min(preset.size(), nameRoom - 1));
    const std::wstring filter = filterFor(preset);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = windowOf(*m_owner);
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    const BOOL confirmed =
        m_kind == Kind::save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!confirmed) return false;
    setFileName(toUtf8(name.data()));
    return true;
}
