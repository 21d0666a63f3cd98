// SPDX-License-Identifier: GPL-3.0-or-later
// Whether opening waits for another program: FIFOs, sockets and a terminal with nothing typed
// refused at once, pipes read and written when waiting is allowed, devices that answer at once
// let through either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/files.h"
#include "save_cases.h"
#include "scratch_folder.h"

namespace brisel::io::test {
namespace {

using namespace std::chrono_literals;
using Kind = FileError::Kind;

// Opens both ends of a FIFO for a moment, which lets an open that waits for the other end go on.
void releaseWaiter(const fs::path& fifo) {
    // On Linux, O_RDWR makes this one descriptor both a reader and a writer of the FIFO, so an
    // open blocked at either end finds its partner. O_NONBLOCK keeps the helper itself from
    // waiting.
    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    // A socket file cannot be opened with open(), so for one there is no descriptor to close.
    if (fd >= 0) ::close(fd);
}

// Runs `action`, which must not wait for another program; after a second `release` is run
// again and again, so that the test fails instead of hanging.
std::optional<FileError> errorWithinASecond(const std::function<void()>& action,
                                            const std::function<void()>& release) {
    // The async policy forces a thread of its own. A deferred task would never report ready, and
    // the loop below would not end.
    auto outcome = std::async(std::launch::async, [&] { return errorOf(action); });
    if (outcome.wait_for(1s) != std::future_status::ready) {
        // ADD_FAILURE records the failure but does not return, so the loop can still free the
        // thread. Leaving early would hang in the future's destructor, which waits for the action.
        ADD_FAILURE() << "still waiting after a second";
        while (outcome.wait_for(50ms) != std::future_status::ready) release();
    }
    // Empty when the action ended without an error, which the callers here treat as "not refused".
    return outcome.get();
}

// Crosses every kind of file with every way of opening one, 4 x 3 = 12 runs. Each must fail within
// a second with the kind of its operation and leave the file what it was.
TEST(Waiting, RefusedForAFifoOrSocketAtOnce) {
    // By default, writing to a pipe without a reader kills the process. With the signal ignored
    // the write fails with an error that the test can see.
    std::signal(SIGPIPE, SIG_IGN);
    Scratch folder;
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const fs::path heldFifo = folder / "held-pipe";
    ASSERT_EQ(::mkfifo(heldFifo.c_str(), 0666), 0);
    // This descriptor counts as both ends, so opening the held FIFO would succeed at once. The
    // refusal therefore cannot rest on the open blocking or failing for want of a partner.
    const int holder = ::open(heldFifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    const fs::path socketFile = folder / "socket";
    {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed and at most one byte less than the array is copied, so the last
        // zero stays as the terminator.
        std::strncpy(address.sun_path, socketFile.c_str(), sizeof address.sun_path - 1);
        // Binding is what creates the socket file. Closing the listener afterwards leaves the file
        // in the folder, now with nobody listening.
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(listener);
    }
    // The target is relative and is resolved from the link's own folder, so it names the FIFO
    // above.
    fs::create_symlink("pipe", folder / "link-to-pipe");

    struct Case {
        const char* name;
        fs::path file;
    };
    const Case files[] = {
        {"a FIFO nobody holds", fifo},
        {"a FIFO another program holds open", heldFifo},
        {"a link to a FIFO", folder / "link-to-pipe"},
        {"a socket", socketFile},
    };
    struct Operation {
        const char* name;
        std::function<void(const fs::path&)> run;
        Kind kind;
    };
    const Operation operations[] = {
        {"InputFile::open",
         [](const fs::path& file) {
             InputFile input = InputFile::open(file, Waiting::refuse);
             char block[16];
             input.read(block);
         },
         Kind::cannotOpen},
        {"OutputFile::create",
         [](const fs::path& file) {
             OutputFile output = OutputFile::create(file, Waiting::refuse);
             output.write("table");
             output.finish();
         },
         Kind::cannotCreate},
        {"saveFile", [](const fs::path& file) { saveFile(file, "table", Waiting::refuse); },
         Kind::cannotCreate},
    };
    for (const Case& c : files) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(operation.name) + " of " + c.name);
            const auto error =
                errorWithinASecond([&] { operation.run(c.file); }, [&] { releaseWaiter(c.file); });
            ASSERT_TRUE(error) << "it was not refused";
            EXPECT_EQ(kindName(error->kind()), std::string(kindName(operation.kind)));
            // fs::status follows links, so the link case reports the FIFO behind it. A save that
            // put a regular file in the place of the target would show here.
            EXPECT_EQ(fs::status(c.file).type(),
                      c.file == socketFile ? fs::file_type::socket : fs::file_type::fifo);
        }
    }
    ::close(holder);
}

// A terminal is a device that has nothing to give until somebody types: reading it would wait.
TEST(Waiting, RefusedForATerminalWithNothingTyped) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // The other side can be opened only after grantpt and unlockpt.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    // ptsname may return a static buffer that a later call overwrites; the path keeps a copy.
    const fs::path device = ::ptsname(terminal);
    const auto error = errorWithinASecond(
        [&] {
            // If the open were let through, the read would wait for a line. The release function
            // types a newline because a terminal hands over input by whole lines.
            InputFile input = InputFile::open(device, Waiting::refuse);
            char block[16];
            input.read(block);
        },
        [&] { EXPECT_EQ(::write(terminal, "\n", 1), 1); });
    EXPECT_EQ(describe(error), "cannotOpen: Resource temporarily unavailable");

    // Waiting, the converter reads what is typed.
    ASSERT_EQ(::write(terminal, "typed\n", 6), 6);
    InputFile input = InputFile::open(device, Waiting::allow);
    char block[16];
    // One read gives the one line typed, six bytes with its newline.
    EXPECT_EQ(std::string(block, input.read(block)), "typed\n");
    ::close(terminal);
}

TEST(Waiting, AllowedReadsAndWritesPipesAsCommandLineToolsDo) {
    std::signal(SIGPIPE, SIG_IGN);
    Scratch folder;
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // 200000 bytes are more than the 65536 that a Linux pipe holds by default, so neither side can
    // finish before the other has started to work.
    const std::string listing(200000, 'l');

    // A program writes into the FIFO once the converter opens it.
    std::thread writer([&] {
        // This open waits until the converter opens the FIFO for reading, so it does not matter
        // which thread comes first.
        std::ofstream out(fifo, std::ios::binary);
        out << listing;
    });
    std::string read;
    {
        InputFile input = InputFile::open(fifo, Waiting::allow);
        // A pipe has no length to know beforehand, so the size is empty and the loop below relies
        // on a read of 0 bytes, which comes once the writer has closed.
        EXPECT_FALSE(input.size());
        char block[4096];
        while (const std::size_t got = input.read(block)) read.append(block, got);
    }
    writer.join();
    EXPECT_EQ(read, listing);

    // And reads what the converter writes into it.
    std::string received;
    // The thread fills `received`, which may be looked at only after the join.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    {
        // The scope ends before the join, because the reader sees the end of the FIFO only when
        // its last writer has closed.
        OutputFile output = OutputFile::create(fifo, Waiting::allow);
        output.write(listing);
        output.finish();
    }
    reader.join();
    EXPECT_EQ(received, listing);
    // The FIFO is still the only entry, so the output left no temporary file beside it.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"pipe"});

    // A process substitution, <(...), names a pipe already open in the process.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread substitution([&] {
        const std::string text = "from a substitution";
        EXPECT_EQ(::write(ends[1], text.data(), text.size()), ssize_t(text.size()));
        ::close(ends[1]);
    });
    std::string substituted;
    {
        // The loop can end because the thread closes ends[1], the only write end. The open ends[0]
        // is a read end and does not hold the end of the data back.
        InputFile input = InputFile::open("/dev/fd/" + std::to_string(ends[0]), Waiting::allow);
        char block[64];
        while (const std::size_t got = input.read(block)) substituted.append(block, got);
        // Pipes cannot seek, so going back to the start must give an error instead of silently
        // reading on.
        EXPECT_EQ(describe(errorOf([&] { input.rewind(); })), "cannotRead: Illegal seek");
    }
    substitution.join();
    ::close(ends[0]);
    EXPECT_EQ(substituted, "from a substitution");
}

TEST(Waiting, RefusedStillLetsDevicesThatAnswerAtOnce) {
    {
        InputFile zero = InputFile::open("/dev/zero", Waiting::refuse);
        EXPECT_FALSE(zero.size());
        char block[4096];
        // Filled with another value first, so that the zeros found afterwards must come from the
        // read.
        std::fill(std::begin(block), std::end(block), 'x');
        EXPECT_EQ(zero.read(block), sizeof block);
        EXPECT_TRUE(std::all_of(std::begin(block), std::end(block), [](char c) { return !c; }));
    }
    {
        InputFile null = InputFile::open("/dev/null", Waiting::refuse);
        char block[16];
        EXPECT_EQ(null.read(block), 0u);
    }
    for (const Way way : {Way::whole, Way::streamed}) {
        for (const char* device : {"/dev/null", "/dev/zero"}) {
            SCOPED_TRACE(std::string(wayName(way)) + " to " + device);
            const auto error = errorOf([&] { save(way, device, newTable); });
            EXPECT_FALSE(error) << describe(error);
            // A save that replaced its target by a regular file would destroy the device; it must
            // still be a character device afterwards.
            EXPECT_TRUE(fs::is_character_file(device));
        }
    }
}

}  // namespace
}  // namespace brisel::io::test
