// SPDX-License-Identifier: GPL-3.0-or-later
// Running brisel-table on Windows: started with CreateProcessW and a UTF-16 command line, its
// standard streams redirected to files, as a batch file, PowerShell or R's system2 start it.
// There is no POSIX shell: the cases that need one are left out on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "runner.h"

namespace brisel::cli::test {
namespace {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                          length);
    return text;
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

Outcome ScratchFolder::run(const std::vector<std::string>& args, const RunSetting& setting) const {
    EXPECT_TRUE(setting.shellSetup.empty()) << "no POSIX shell on Windows";
    const fs::path outFile = m_path.parent_path() / (m_path.filename().string() + ".out");
    const fs::path errFile = m_path.parent_path() / (m_path.filename().string() + ".err");
    const fs::path program = fs::path(BRISEL_TABLE_EXE).make_preferred();
    std::wstring commandLine = quoted(program.native());
    for (const auto& arg : args) commandLine += L" " + quoted(wide(arg));

    const HANDLE input = inheritedFile(setting.input.empty() ? "NUL" : setting.input, false);
    const HANDLE output =
        inheritedFile(setting.stdoutTo.empty() ? outFile : setting.stdoutTo, true);
    const HANDLE error = inheritedFile(errFile, true);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    Outcome result;
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         m_path.c_str(), &startup, &process)) {
        if (::WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "brisel-table still runs after two minutes";
            ::TerminateProcess(process.hProcess, 255);
            ::WaitForSingleObject(process.hProcess, INFINITE);
        }
        DWORD exitCode = 0;
        ::GetExitCodeProcess(process.hProcess, &exitCode);
        result.exitCode = static_cast<int>(exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    } else {
        ADD_FAILURE() << "cannot start " << program.string() << ": error " << ::GetLastError();
    }
    for (const HANDLE handle : {input, output, error}) {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    result.out = readBytes(outFile);
    result.err = readBytes(errFile);
    std::error_code ec;
    fs::remove(outFile, ec);
    fs::remove(errFile, ec);
    return result;
}

int ScratchFolder::shell(std::string command) const {
    ADD_FAILURE() << "no POSIX shell on Windows for: " << command;
    return -1;
}

}  // namespace brisel::cli::test
