/*
 * Drives the native message framing over real pipes and checks both directions: a frame is a
 * four-byte length, lowest byte first, followed by that many payload bytes. Reading is exercised
 * through a helper that feeds the pipe from a second thread and turns payloads and errors into one
 * list of strings, so a table can compare them. Writing is checked byte by byte at the far end of
 * the pipe. Closing the write end is what signals end of input, so the order of closing, draining
 * and joining matters throughout.
 */
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/detection/NativeMessageFraming.h"

#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace mirvak {
namespace {

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
    Pipe() {
        // Filled by pipe2 on success: index 0 is the read end, index 1 the write end. Each goes to
        // its own owner, so a test can close one end early while the other stays open.
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        read = FileDescriptor(ends[0]);
        write = FileDescriptor(ends[1]);
    }
};

// Builds the length prefix independently of the code under test, lowest byte first: 65536 is
// 0x00010000 and gives 00 00 01 00.
std::string header(std::uint32_t length) {
    return std::string{static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                       static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
}

// Everything the framing reader makes of `input` written whole to a pipe
// from a thread (so inputs larger than the pipe's buffer work too): the
// payloads, then "error: <message>" when it threw. `rest` gets what was
// left unread.
std::vector<std::string> readAll(const std::string& input, std::string* rest = nullptr) {
    Pipe pipe;
    std::thread writer([&] {
        writeAllToDescriptor(pipe.write.get(), input, "pipe", "write");
        // Closing the write end gives the reader its end of input; with it open, both the frame
        // loop and the final drain would wait forever.
        pipe.write.reset();
    });
    std::vector<std::string> out;
    try {
        // An empty optional means the input ended between frames, which finishes the loop without
        // an error entry.
        while (std::optional<std::string> payload = NativeMessageFraming::read(pipe.read.get())) {
            out.push_back(*payload);
            // A caller that asks for the rest gets one frame at most, so the bytes behind it are
            // still in the pipe for the drain below.
            if (rest != nullptr) {
                break;
            }
        }
    } catch (const DetectionInputError& error) {
        out.push_back("error: " + error.description());
    }
    // Draining has to come before the join. After an oversized header the payload is still unread,
    // and a writer blocked on a full pipe could not finish.
    std::string left = readAllFromDescriptor(pipe.read.get(), "pipe", "read");
    writer.join();
    if (rest != nullptr) {
        *rest = left;
    }
    return out;
}

TEST(NativeMessageFraming, Reading) {
    // The largest payload the reader accepts; the rows around it use one byte more and a length of
    // zero. Inputs with zero bytes are built with an explicit size, since a plain literal would
    // end at the first zero.
    const std::string big(65536, 'x');
    // Columns: name, input, expected payloads and error.
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> cases{
        {"empty input", "", {}},
        {"two header bytes", std::string("\x10\x00", 2), {"error: Truncated native message"}},
        {"three header bytes", std::string("\x01\x00\x00", 3), {"error: Truncated native message"}},
        {"length 0", header(0), {"error: Native message size exceeds limit"}},
        {"length 65536", header(65536) + big, {big}},
        {"length 65537", header(65537) + big + "x", {"error: Native message size exceeds limit"}},
        {"length 100 with 99 bytes", header(100) + std::string(99, 'a'), {"error: Truncated native message"}},
        {"two frames", header(2) + "{}" + header(4) + "[1,2", {"{}", "[1,2"}},
        {"frame then truncated header", header(2) + "{}" + std::string("\x05", 1), {"{}", "error: Truncated native message"}},
    };
    for (const auto& [name, input, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readAll(input), expected);
    }
}

TEST(NativeMessageFraming, ReadsOnlyItsOwnFrame) {
    std::string rest;
    const std::string payload = "0123456789abcdef";
    EXPECT_EQ(readAll(header(16) + payload + "NEXT", &rest), std::vector<std::string>{payload});
    // Of the 24 bytes sent, the frame takes 4 + 16, so the last four must still be in the pipe.
    EXPECT_EQ(rest, "NEXT");

    // An oversized length leaves its payload unread.
    EXPECT_EQ(readAll(header(70000) + "PAYLOAD", &rest),
              std::vector<std::string>{"error: Native message size exceeds limit"});
    EXPECT_EQ(rest, "PAYLOAD");
}

TEST(NativeMessageFraming, AssemblesAFrameDeliveredOneBytePerRead) {
    Pipe pipe;
    const std::string payload = R"({"kind":"ping","version":"2.1.1"})";
    const std::string frame = header(static_cast<std::uint32_t>(payload.size())) + payload;
    // The writer hands over one byte at a time and waits until the reader
    // has drained the pipe before the next, so every read sees one byte.
    std::thread writer([&] {
        for (char c : frame) {
            writeAllToDescriptor(pipe.write.get(), std::string_view(&c, 1), "pipe", "write");
            // Starts at 1 so that the pipe is queried at least once per byte; FIONREAD then
            // replaces it with the number of bytes still unread.
            int queued = 1;
            while (queued > 0) {
                ::ioctl(pipe.write.get(), FIONREAD, &queued);
                std::this_thread::yield();
            }
        }
        pipe.write.reset();
    });
    const std::optional<std::string> read = NativeMessageFraming::read(pipe.read.get());
    writer.join();
    EXPECT_EQ(read, payload);
    // The writer has been joined and its end closed, so this read meets the end of input exactly
    // at a frame boundary: no value, and no error.
    EXPECT_EQ(NativeMessageFraming::read(pipe.read.get()), std::nullopt);
}

TEST(NativeMessageFraming, Writing) {
    // A 65,540-byte frame is more than a pipe's default buffer: the reader
    // drains it on another thread while the write goes on in pieces.
    Pipe pipe;
    const std::string payload(65536, 'y');
    std::string received;
    // Must be running before the first write, which would otherwise block once the pipe is full.
    std::thread reader([&] { received = readAllFromDescriptor(pipe.read.get(), "pipe", "read"); });
    NativeMessageFraming::write(payload, pipe.write.get());
    NativeMessageFraming::write("{}", pipe.write.get());
    // Lets the reader thread reach end of input; the join after it makes the received string ready
    // to inspect.
    pipe.write.reset();
    reader.join();
    // 4 + 65536 bytes for the first frame and 4 + 2 for the second. Asserted, because the
    // substrings below rely on this size.
    ASSERT_EQ(received.size(), 65540u + 6u);
    EXPECT_EQ(received.substr(0, 4), std::string("\x00\x00\x01\x00", 4));
    EXPECT_EQ(received.substr(4, 65536), payload);
    EXPECT_EQ(received.substr(65540), header(2) + "{}");

    Pipe refused;
    for (const std::string& bad : {std::string(), std::string(65537, 'z')}) {
        SCOPED_TRACE(bad.size());
        try {
            NativeMessageFraming::write(bad, refused.write.get());
            ADD_FAILURE() << "written";
        } catch (const DetectionInputError& error) {
            EXPECT_EQ(error.description(), "Native response exceeds limit");
        }
    }
    // With the write end closed the drain can end, and an empty result shows that not even a
    // length prefix was sent before the refusal.
    refused.write.reset();
    EXPECT_EQ(readAllFromDescriptor(refused.read.get(), "pipe", "read"), "");
}

// Ignoring SIGPIPE lets the failed write return EPIPE instead of ending the test process. The
// setting is process-wide and is not restored here.
TEST(NativeMessageFraming, WriteToAClosedReaderFailsWithTheDescriptorsError) {
    ::signal(SIGPIPE, SIG_IGN);
    Pipe pipe;
    pipe.read.reset();
    try {
        NativeMessageFraming::write("{}", pipe.write.get());
        ADD_FAILURE() << "written";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), EPIPE);
    }
}

} // namespace
} // namespace mirvak
