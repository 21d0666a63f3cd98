// SPDX-License-Identifier: GPL-3.0-or-later
// The results window of the Win32 backend, driven as a user drives it: opened from the main
// window, following its table, each save read back, failed saves, Copy Chart.
#include <windows.h>
// Windows's other headers need windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "briselmain.h"
#include "platform/platform_error.h"
#include "platform/win32/win32_application.h"
#include "platform/win32/win32_chart.h"
#include "platform/win32/win32_control.h"
#include "platform/win32/win32_results_window.h"
#include "platform/win32/win32_text.h"
#include "results/writers.h"
#include "win32_dialogs.h"
#include "window_driver.h"

namespace {

namespace fs = std::filesystem;
using brisel::win32::toUtf8;

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the message loop until `done` holds; gives up after a minute, which only a window that
// never gets there takes, however loaded the machine.
template <typename Condition>
bool waitFor(Condition done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        brisel::dialogs::processMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index)
        value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
    return value;
}

// The share of the pixels of a 32-bit picture that are the confidence interval's blue.
double blueShare(const std::uint32_t* pixels, std::size_t count) {
    std::size_t blue = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint32_t pixel = pixels[index] & 0xFFFFFF;
        if (pixel == 0x0072B2) ++blue;
    }
    return static_cast<double>(blue) / static_cast<double>(count);
}

class ResultsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        brisel::driver::startApplication(m_application);
        m_form = std::make_unique<TForm1>(&m_application);
        brisel::driver::showWindow(*m_form);
        brisel::driver::setClipboardText(readFile(listing));
        m_form->B_Paste->click();
        if (m_form->B_Create->enabled()) m_form->B_Create->click();
        m_form->B_Results->click();
        m_results = TResultsWindow::Impl::of(FindWindowW(brisel::win32::resultsClassName, nullptr));
        ASSERT_NE(m_results, nullptr);
        m_folder = fs::temp_directory_path() / "brisel-results-test";
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        m_form.reset();
        fs::remove_all(m_folder);
    }

    // Clicks the results window's button of `caption`.
    void click(const wchar_t* caption) {
        HWND button = FindWindowExW(m_results->window, nullptr, L"BUTTON", caption);
        ASSERT_NE(button, nullptr);
        SendMessageW(button, BM_CLICK, 0, 0);
        brisel::dialogs::processMessages();
    }

    std::string cell(int row, int column) const {
        wchar_t text[512] = {};
        ListView_GetItemText(m_results->table, row, column, text, 512);
        return toUtf8(text);
    }

    const fs::path listing = fs::path(BRISEL_TEST_DATA) / "two-analyses.txt";
    TApplication m_application;
    std::unique_ptr<TForm1> m_form;
    TResultsWindow::Impl* m_results = nullptr;
    fs::path m_folder;
};

TEST_F(ResultsWindowTest, OpensWithTheTableAndOneChartPerSection) {
    EXPECT_TRUE(IsWindowVisible(m_results->window));
    const auto& rows = m_results->model.results().rows;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(ListView_GetItemCount(m_results->table), static_cast<int>(rows.size()));
    ASSERT_TRUE(rows[0].parsed);
    EXPECT_EQ(cell(0, 1), brisel::results::trimBlanks(rows[0].fields[0].text));
    EXPECT_EQ(m_results->model.charts().size(), 2u);
    EXPECT_EQ(TabCtrl_GetItemCount(m_results->tabs), 2);
    EXPECT_TRUE(IsWindowVisible(m_results->tabs));
    // Choosing a row of the second section shows its chart.
    const int second = m_results->model.charts()[1].rows.front().tableRow;
    ListView_SetItemState(m_results->table, second, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(static_cast<int>(m_results->model.shownSection()), 1);
}

TEST_F(ResultsWindowTest, FollowsAnEditOfTheTable) {
    const int before = ListView_GetItemCount(m_results->table);
    // A note typed at the end: one row more, shown as the table holds it.
    // Typed as a user's edit, at the end of the area.
    HWND editor = brisel::win32::windowOf(*m_form->M_Table);
    constexpr UINT documentEnd = 2318, replaceSelection = 2170;
    SendMessageW(editor, documentEnd, 0, 0);
    const std::string row = "\r\ntyped note\r\n";
    SendMessageW(editor, replaceSelection, 0, reinterpret_cast<LPARAM>(row.c_str()));
    EXPECT_TRUE(waitFor([&] { return ListView_GetItemCount(m_results->table) != before; }));
    EXPECT_EQ(ListView_GetItemCount(m_results->table), before + 1);
    EXPECT_EQ(cell(before, 0), "typed note");
}

TEST_F(ResultsWindowTest, EverySaveReadsBack) {
    const std::string name = "-";
    const fs::path workbook = m_folder / "out.xlsx", csv = m_folder / "out.csv";
    brisel::driver::confirmNextFileDialog(workbook.string());
    click(L"Save Workbook...");
    brisel::driver::confirmNextFileDialog(csv.string());
    click(L"Save CSV...");
    // The same writers as the Linux build, on the same results: the same bytes.
    EXPECT_EQ(readFile(csv), brisel::results::csvBytes({{name, m_results->model.results()}}));
    EXPECT_EQ(readFile(workbook),
              brisel::results::workbookBytes({{name, m_results->model.results()}}));

    // A name typed without an extension takes the type chosen, PNG first.
    brisel::driver::confirmNextFileDialog((m_folder / "chart").string());
    click(L"Save Chart...");
    const std::string png = readFile(m_folder / "chart.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const SIZE size = brisel::win32::chartSize(m_results->model.shownChart());
    EXPECT_EQ(bigEndian(png, 16), static_cast<std::uint32_t>(2 * size.cx));
    EXPECT_EQ(bigEndian(png, 20), static_cast<std::uint32_t>(2 * size.cy));

    // The typed extension wins.
    const fs::path emf = m_folder / "chart.emf";
    brisel::driver::confirmNextFileDialog(emf.string());
    click(L"Save Chart...");
    HENHMETAFILE metafile = GetEnhMetaFileW(emf.wstring().c_str());
    ASSERT_NE(metafile, nullptr);
    // Played back at the PNG's size, it shows what the PNG shows.
    BITMAPINFO info{};
    info.bmiHeader = {
        sizeof(BITMAPINFOHEADER), 2 * size.cx, -2 * size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT frame{0, 0, 2 * size.cx, 2 * size.cy};
    FillRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(PlayEnhMetaFile(dc, metafile, &frame));
    GdiFlush();
    const double played = blueShare(static_cast<const std::uint32_t*>(bits),
                                    static_cast<std::size_t>(4 * size.cx * size.cy));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteEnhMetaFile(metafile);
    EXPECT_GT(played, 0.001);
}

TEST_F(ResultsWindowTest, FailedSavesShowOneErrorAndLeaveNoFile) {
    struct Case {
        const char* name;
        bool locked;
    };
    const Case cases[] = {{"missing folder", false}, {"locked file", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = c.locked ? m_folder / "locked.csv" : m_folder / "missing" / "out.csv";
        HANDLE lock = INVALID_HANDLE_VALUE;
        if (c.locked) {
            std::ofstream(path, std::ios::binary) << "kept";
            // Another program holding the file open without sharing it.
            lock = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        }
        if (c.locked) {
            // The dialog asks before replacing a file; the save itself is what fails here.
            try {
                m_results->saveTo(brisel::resultsview::Save::csv, path.string(),
                                  brisel::resultsview::FileType::csv);
                ADD_FAILURE() << "saved into a locked file";
            } catch (const std::exception& error) {
                EXPECT_NE(std::string(error.what()).find("Cannot create file " + path.string()),
                          std::string::npos)
                    << error.what();
            }
        } else {
            brisel::driver::ErrorBoxes errors;
            brisel::driver::confirmNextFileDialog(path.string());
            click(L"Save CSV...");
            EXPECT_EQ(errors.count(), 1);
            EXPECT_NE(errors.text().find("Cannot create file " + path.string()), std::string::npos)
                << errors.text();
        }
        if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
        EXPECT_EQ(readFile(path), c.locked ? "kept" : "");
        EXPECT_EQ(fs::exists(path), c.locked);
    }
}

TEST_F(ResultsWindowTest, ItsErrorBoxIsItsOwnPaintedAndInFront) {
    // As a user does it: the results window is in front when its button is clicked.
    SetForegroundWindow(m_results->window);
    SetActiveWindow(m_results->window);
    brisel::dialogs::MessageBoxes boxes;
    brisel::driver::confirmNextFileDialog((m_folder / "missing" / "out.csv").string());
    click(L"Save CSV...");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.owner, m_results->window);
    EXPECT_TRUE(boxes.active);
    EXPECT_TRUE(boxes.painted);
    // The window goes on taking commands, and is in front again.
    EXPECT_EQ(GetActiveWindow(), m_results->window);
}

// What clipboard_picture_reader.exe, beside this program, prints of the clipboard, and its exit
// status; the messages of this program are handled meanwhile, as the clipboard's owner must.
std::pair<std::string, DWORD> readClipboardFromAnotherProgram() {
    std::wstring reader(MAX_PATH, L'\0');
    reader.resize(GetModuleFileNameW(nullptr, reader.data(), MAX_PATH));
    reader = reader.substr(0, reader.find_last_of(L'\\') + 1) + L"clipboard_picture_reader.exe";
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return {"no pipe", 1};
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + reader + L"\"";
    const BOOL started = CreateProcessW(reader.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return {"cannot start the reader", 1};
    }
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT) !=
           WAIT_OBJECT_0)
        brisel::dialogs::processMessages();
    std::string printed(4096, '\0');
    DWORD read = 0;
    ReadFile(readEnd, printed.data(), static_cast<DWORD>(printed.size()), &read, nullptr);
    printed.resize(read);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    return {printed, status};
}

TEST_F(ResultsWindowTest, CopyChartGivesOtherProgramsAMetafileAndADib) {
    brisel::driver::clearClipboard();
    click(L"Copy Chart");
    const auto [printed, status] = readClipboardFromAnotherProgram();
    EXPECT_EQ(status, 0u) << printed;
    // Twice the chart's size, as the PNG, 32 bits a pixel, bottom-up, the intervals drawn.
    const SIZE size = brisel::win32::chartSize(m_results->model.shownChart());
    unsigned long width = 0, height = 0, bits = 0, blue = 0, records = 0;
    ASSERT_EQ(std::sscanf(printed.c_str(), "dib %lu %lu %lu %lu emf %lu", &width, &height, &bits,
                          &blue, &records),
              5)
        << printed;
    EXPECT_EQ(width, static_cast<unsigned long>(2 * size.cx));
    EXPECT_EQ(height, static_cast<unsigned long>(2 * size.cy));
    EXPECT_EQ(bits, 32u);
    EXPECT_GT(blue, 5u) << "per thousand";
    EXPECT_GT(records, 20u);
    // Programs that ask for a bitmap get one the system makes of the DIB.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    CloseClipboard();
}

// Holds the clipboard open from a window of a thread of its own, as another program would,
// until told to let go.
class ClipboardHolder {
public:
    ClipboardHolder() {
        m_thread = std::thread([this] {
            HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          nullptr, nullptr);
            m_held = window && OpenClipboard(window);
            SetEvent(m_holding);
            WaitForSingleObject(m_letGo, INFINITE);
            if (m_held) CloseClipboard();
            if (window) DestroyWindow(window);
            SetEvent(m_free);
        });
        WaitForSingleObject(m_holding, INFINITE);
    }
    ~ClipboardHolder() {
        letGo();
        m_thread.join();
        for (HANDLE event : {m_holding, m_letGo, m_free}) CloseHandle(event);
    }
    bool held() const { return m_held; }
    // Lets go of the clipboard and waits until it is free.
    void letGo() {
        if (m_letGoDone) return;
        m_letGoDone = true;
        SetEvent(m_letGo);
        WaitForSingleObject(m_free, INFINITE);
    }

private:
    HANDLE m_holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_letGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_free = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool m_held = false;
    bool m_letGoDone = false;
    std::thread m_thread;
};

// Copy Chart while another program holds the clipboard: it tries again, and puts the chart
// there once the clipboard is let go; a clipboard held throughout gives the one error. The
// holder lets go in the pause between two attempts, after as many failed ones as a case says,
// so that nothing depends on how long anything takes.
TEST_F(ResultsWindowTest, CopyChartTriesAgainWhileTheClipboardIsHeld) {
    struct Case {
        const char* name;
        int failedAttempts;  // before the holder lets go; -1: it never does
    };
    const Case cases[] = {
        {"let go after the first attempt", 1},
        {"let go after ten attempts", 10},
        {"held throughout", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brisel::driver::clearClipboard();
        ClipboardHolder holder;
        ASSERT_TRUE(holder.held());
        int pauses = 0;
        brisel::win32::setClipboardPause([&] {
            if (++pauses == c.failedAttempts) holder.letGo();
        });
        if (c.failedAttempts < 0) {
            EXPECT_THROW(m_results->copyChart(), PlatformError);
            EXPECT_EQ(pauses, 19);
        } else {
            EXPECT_NO_THROW(m_results->copyChart());
            EXPECT_EQ(pauses, c.failedAttempts);
            EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
        }
        brisel::win32::setClipboardPause({});
    }
}

}  // namespace
