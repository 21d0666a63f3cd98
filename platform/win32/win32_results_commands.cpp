// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 results window's buttons, which ask for the names the results model suggests, and
// the window's opening from the main window.
#include "win32_results_window.h"
// The dialogs' declarations need windows.h first.
#include <commdlg.h>

#include "platform/platform_error.h"
#include "platform/tform.h"
#include "win32_chart.h"
#include "win32_clipboard_picture.h"
#include "win32_control.h"
#include "win32_text.h"

using namespace brisel::win32;
using brisel::resultsview::FileType;
using brisel::resultsview::ResultsModel;
using brisel::resultsview::Save;
using brisel::resultsview::SaveQuestion;

namespace {

// What the chart's drawing writes, in the order the save dialog offers it.
constexpr FileType chartTypes[] = {FileType::png, FileType::emf};

}  // namespace

// Returns the path chosen as UTF-8, or an empty one when the dialog is cancelled or fails;
// chosenType and the model are then left as they were. The question must offer at least one type,
// as the first gives the default extension.
std::string TResultsWindow::Impl::askFileName(const SaveQuestion& question, int& chosenType) {
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring preset = toWide(question.suggestedName);
    // The dialog reads the suggested name from this buffer and writes the path back into it.
    // copy() adds no NUL, so the last of the buffer's zeros is kept free to end the name.
    preset.copy(name.data(), std::min(preset.size(), name.size() - 1));
    const std::wstring start = toWide(question.folder);
    // Each type as its description and its pattern.
    std::wstring filter;
    for (const auto& type : question.types) {
        // The NULs are added as characters, since a literal would end at its own. For the
        // extension png the pattern is "*.png"; the NUL that c_str() adds after the last pair
        // makes the double one that ends the list.
        filter += toWide(type.description) + L'\0' + L"*." + toWide(type.extension) + L'\0';
    }
    // A name typed without an extension gets the one of the type chosen.
    const std::wstring extension = toWide(question.types.front().extension);
    const std::wstring title = toWide(question.title);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = extension.c_str();
    // The process's current folder stays as it was, and the dialog itself asks before an existing
    // file is chosen.
    dialog.Flags =
        OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&dialog)) return {};
    // The dialog counts its filters from 1, so its 2 is index 1 in question.types.
    chosenType = static_cast<int>(dialog.nFilterIndex) - 1;
    const std::string path = toUtf8(name.data());
    model.chose(path);
    return path;
}

// Tables come as bytes from the model, but the chart is drawn here: as PNG for that type, as EMF
// for any other.
void TResultsWindow::Impl::saveTo(Save save, const std::string& path, FileType type) const {
    if (save != Save::chart) {
        ResultsModel::saveBytes(path, model.tableBytes(type));
        return;
    }
    const auto shown = model.shownChart();
    ResultsModel::saveBytes(path,
                            type == FileType::png ? chartPngBytes(shown) : chartEmfBytes(shown));
}

// The path of all three save buttons: the model words the question, its notice is shown before the
// dialog, and the file is written only once a path is chosen.
void TResultsWindow::Impl::save(Save save) {
    if (save == Save::chart && model.shownChart().empty()) return;
    const SaveQuestion question = model.question(save, chartTypes);
    if (!question.notice.empty()) {
        MessageBoxW(window, toWide(question.notice).c_str(), L"Brisel", MB_OK | MB_ICONINFORMATION);
    }
    int chosen = 0;
    const std::string path = askFileName(question, chosen);
    // The path goes along with the filter's index, so that typeOf can weigh the name as typed too.
    if (!path.empty()) saveTo(save, path, ResultsModel::typeOf(question, path, chosen));
}

void TResultsWindow::Impl::saveWorkbook() { save(Save::workbook); }

void TResultsWindow::Impl::saveCsv() { save(Save::csv); }

void TResultsWindow::Impl::saveChart() { save(Save::chart); }

void TResultsWindow::Impl::copyChart() {
    const auto shown = model.shownChart();
    if (shown.empty()) return;
    // Word and PowerPoint take the metafile, as a picture that stays sharp; others the bitmap.
    HENHMETAFILE metafile = chartMetafile(shown);
    // A picture that does not fit a PNG gets no bitmap, and null is passed on beside the metafile.
    HBITMAP bitmap = brisel::chart::pictureOf(shown).fitsPng() ? chartBitmap(shown) : nullptr;
    putPicturesOnClipboard(metafile, bitmap);
}

TResultsWindow::TResultsWindow(TForm* owner, std::string_view name)
    : TComponent(owner, name), m_owner(owner), m_impl(std::make_unique<Impl>()) {}

// Defined here, where Impl is complete, as unique_ptr needs in order to delete it.
TResultsWindow::~TResultsWindow() = default;

std::string TResultsWindow::unavailableReason() { return {}; }

void TResultsWindow::open(std::string_view tableText, std::string_view listingText,
                          std::string_view listingPath) {
    // The window is made at the first opening and used again later. It is filled before it is
    // shown, so it does not appear with its former contents.
    if (!m_impl->window) m_impl->create(windowOf(*m_owner));
    m_impl->show(tableText, listingText, listingPath);
    ShowWindow(m_impl->window, SW_SHOW);
    SetForegroundWindow(m_impl->window);
}

// Reaches the model whether or not the window has been made.
void TResultsWindow::takeScan(brisel::resultsview::ScannedListing scan) {
    m_impl->model.takeScan(std::move(scan));
}

bool TResultsWindow::isOpen() const { return m_impl->window && IsWindowVisible(m_impl->window); }

void TResultsWindow::update(std::string_view tableText, std::string_view listingText,
                            std::string_view listingPath) {
    // A window that is hidden or not yet made ignores the new texts; open() is given them afresh.
    if (isOpen()) m_impl->show(tableText, listingText, listingPath);
}
