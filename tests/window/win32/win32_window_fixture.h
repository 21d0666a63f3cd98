// SPDX-License-Identifier: GPL-3.0-or-later
// What the Win32 window's test programs share: the window new for each test, with a folder of
// its own, and keys and clipboard texts handed to the windows as the system hands them on.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>

#include "briselmain.h"
#include "platform/win32/win32_control.h"
#include "window_driver.h"

namespace brisel::win32probe {

namespace fs = std::filesystem;

/// Sends a Scintilla message to a text area.
std::intptr_t sci(const TMemo* memo, unsigned int message, std::uintptr_t wParam = 0,
                  std::intptr_t lParam = 0);

// Holds modifier keys down, as the keyboard state that the windows read shows them.
class Modifiers {
public:
    explicit Modifiers(std::initializer_list<int> keys) {
        GetKeyboardState(m_saved.data());
        std::array<BYTE, 256> state = m_saved;
        for (int key : keys) state[static_cast<std::size_t>(key)] = 0x80;
        SetKeyboardState(state.data());
    }
    ~Modifiers() { SetKeyboardState(m_saved.data()); }
    Modifiers(const Modifiers&) = delete;
    Modifiers& operator=(const Modifiers&) = delete;

private:
    std::array<BYTE, 256> m_saved{};
};

/// A key pressed on the focused window, as the system queues it; `repeat` marks the automatic
/// repeats of a key held down.
void press(UINT key, bool repeat = false);

/// The clipboard's owner while a test puts something on it, as another program would.
HWND otherProgram();

/// Puts a text on the clipboard as another program does.
void putUnicodeText(const std::wstring& text);

class Win32Window : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        m_folder = fs::temp_directory_path() / ("brisel-win32-" + std::to_string(random()));
        fs::create_directories(m_folder);
        brisel::driver::clearClipboard();
        m_form = std::make_unique<TForm1>(Application);
        brisel::driver::showWindow(*m_form);
    }

    void TearDown() override {
        m_form.reset();
        TMemo::capacity = TMemo::defaultCapacity;
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    fs::path write(const char* name, const std::string& bytes) const {
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
        return m_folder / name;
    }

    // Loads a file through "Load File" and builds its table.
    void loadAndCreate(const fs::path& listing) {
        brisel::driver::confirmNextFileDialog(listing.string());
        m_form->B_LoadFile->click();
        m_form->B_Create->click();
    }

    fs::path m_folder;
    std::unique_ptr<TForm1> m_form;
};

}  // namespace brisel::win32probe
