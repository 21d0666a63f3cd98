// SPDX-License-Identifier: GPL-3.0-or-later
// Running brisel-table on Windows: started with CreateProcessW and a UTF-16 command line, its
// standard streams redirected to files, as a batch file, PowerShell or R's system2 start it.
// There is no POSIX shell: the cases that need one are left out on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "runner.h"

namespace brisel::cli::test {
namespace {

// The UTF-16 form of a UTF-8 argument.
std::wstring wide(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end())).native();
}

// One argument, quoted so that the C runtime and CommandLineToArgvW read it back unchanged.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring text = L"\"";
    for (auto at = argument.begin();; ++at) {
        std::size_t backslashes = 0;
        while (at != argument.end() && *at == L'\\') {
            ++at;
            ++backslashes;
        }
        if (at == argument.end()) {
            text.append(2 * backslashes, L'\\');
            break;
        }
        if (*at == L'"') {
            text.append(2 * backslashes + 1, L'\\');
        } else {
            text.append(backslashes, L'\\');
        }
        text.push_back(*at);
    }
    return text + L"\"";
}

// A handle that the program started inherits: a file to read, or one to write from its start.
HANDLE inheritedFile(const fs::path& path, bool forWriting) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return ::CreateFileW(
        path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        &inherited, forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int ScratchFolder::start(const std::vector<std::string>& args, const RunSetting& setting,
                         const fs::path& out, const fs::path& err) const {
    EXPECT_TRUE(setting.shellSetup.empty()) << "no POSIX shell on Windows";
    const fs::path program = fs::path(BRISEL_TABLE_EXE).make_preferred();
    std::wstring commandLine = quoted(program.native());
    for (const auto& arg : args) commandLine += L" " + quoted(wide(arg));

    const HANDLE input = inheritedFile(setting.input.empty() ? "NUL" : setting.input, false);
    const HANDLE output = inheritedFile(out, true);
    const HANDLE error = inheritedFile(err, true);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    DWORD exitCode = 255;
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         m_path.c_str(), &startup, &process)) {
        if (::WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "brisel-table still runs after two minutes";
            ::TerminateProcess(process.hProcess, 255);
            ::WaitForSingleObject(process.hProcess, INFINITE);
        }
        ::GetExitCodeProcess(process.hProcess, &exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    } else {
        ADD_FAILURE() << "cannot start " << program.string() << ": error " << ::GetLastError();
    }
    for (const HANDLE handle : {input, output, error}) {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    return static_cast<int>(exitCode);
}

int ScratchFolder::shell(std::string command) const {
    ADD_FAILURE() << "no POSIX shell on Windows for: " << command;
    return -1;
}

}  // namespace brisel::cli::test
