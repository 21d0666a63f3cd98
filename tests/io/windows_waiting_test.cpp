// SPDX-License-Identifier: GPL-3.0-or-later
// Pipes on Windows: refused at once when waiting is refused, read and written as command-line
// tools do when it is allowed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "io/files.h"
#include "save_cases.h"
#include "windows_scratch_folder.h"

namespace brisel::io::test {
namespace {

using namespace std::chrono_literals;
using Kind = FileError::Kind;

// Makes the server end of a named pipe, whose name the test hands to the file module. The pipe
// exists from the constructor on, so a client may open it before a thread calls ConnectNamedPipe;
// that call then fails with ERROR_PIPE_CONNECTED, which is why its result is not looked at. The
// handle closes with the object, so a thread using it must be joined first.
class PipeServer {
public:
    // `direction` is seen from the server: PIPE_ACCESS_OUTBOUND gives the client a pipe to read
    // from, PIPE_ACCESS_INBOUND one to write to.
    explicit PipeServer(DWORD direction) {
        std::random_device seed;
        m_name = L"\\\\.\\pipe\\brisel-test-" + std::to_wstring(seed());
        m_pipe = ::CreateNamedPipeW(m_name.c_str(), direction, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536,
                                    65536, 0, nullptr);
    }
    ~PipeServer() { ::CloseHandle(m_pipe); }
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    fs::path name() const { return m_name; }
    HANDLE pipe() const { return m_pipe; }

private:
    std::wstring m_name;
    HANDLE m_pipe;
};

TEST(Waiting, PipesAreRefusedAtOnceOrReadAndWrittenAsCommandLineToolsDo) {
    // About three times the 65536 bytes asked for as pipe buffer, so both ends must work at the
    // same time, one of them on a thread.
    const std::string listing(200000, 'l');
    {
        SCOPED_TRACE("a pipe to read from, refused");
        PipeServer server(PIPE_ACCESS_OUTBOUND);
        // Opened on another thread so that the wait can be limited to 5 seconds.
        auto error = std::async(std::launch::async, [&] {
            return errorOf([&] { InputFile::open(server.name(), Waiting::refuse); });
        });
        ASSERT_EQ(error.wait_for(5s), std::future_status::ready) << "it waited";
        EXPECT_EQ(kindName(error.get()->kind()), std::string("cannotOpen"));
    }
    {
        SCOPED_TRACE("a pipe to read from, read");
        PipeServer server(PIPE_ACCESS_OUTBOUND);
        // FlushFileBuffers returns once the client has read everything; without it
        // DisconnectNamedPipe would discard what is still buffered and `read` would come out
        // short.
        std::thread writer([&] {
            ::ConnectNamedPipe(server.pipe(), nullptr);
            DWORD written = 0;
            ::WriteFile(server.pipe(), listing.data(), static_cast<DWORD>(listing.size()), &written,
                        nullptr);
            ::FlushFileBuffers(server.pipe());
            ::DisconnectNamedPipe(server.pipe());
        });
        std::string read;
        const auto error = errorOf([&] {
            InputFile input = InputFile::open(server.name(), Waiting::allow);
            EXPECT_FALSE(input.size());
            char block[4096];
            while (const std::size_t got = input.read(block)) read.append(block, got);
        });
        writer.join();
        EXPECT_FALSE(error) << describe(error);
        EXPECT_EQ(read, listing);
    }
    {
        SCOPED_TRACE("a pipe to write to, refused");
        PipeServer server(PIPE_ACCESS_INBOUND);
        const auto error = errorOf([&] { saveFile(server.name(), "table", Waiting::refuse); });
        EXPECT_EQ(describe(error), "cannotCreate: Resource temporarily unavailable");
    }
    {
        SCOPED_TRACE("a pipe to write to, written");
        PipeServer server(PIPE_ACCESS_INBOUND);
        std::string received;
        std::thread reader([&] {
            ::ConnectNamedPipe(server.pipe(), nullptr);
            char block[4096];
            DWORD got = 0;
            // Ends when the client closes its end, as ReadFile then fails.
            while (::ReadFile(server.pipe(), block, sizeof block, &got, nullptr) && got > 0) {
                received.append(block, got);
            }
        });
        const auto error =
            errorOf([&] { save(Way::streamed, server.name(), listing, Waiting::allow); });
        // The thread appends to `received`, so the comparison has to wait for the join.
        reader.join();
        EXPECT_FALSE(error) << describe(error);
        EXPECT_EQ(received, listing);
    }
}

}  // namespace
}  // namespace brisel::io::test
