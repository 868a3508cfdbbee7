/*
 * Checks reading files whole and in chunks, the memory blocks meant for large reads, and the
 * system's error texts. The file tests write content into a temporary folder, read it back, and
 * compare either the bytes or the message of the EFOpenError that a refusal throws. A bound on the
 * size is tested both before reading, through a callback told the size, and during it, by letting
 * that callback make the file grow. Sizes come in a small and a large kind, because the two are
 * read on different threads. Cases that need POSIX files or texts are left out on Windows.
 */
#include "core/errors.h"
#include "platform/os_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace quillorn {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t MB = 1 << 20;

class ReadWholeFile : public testing::TempFolderTest {
protected:
    // The message of the read's failure; with `maxSize`, the read is bounded by it.
    std::string FailureOf(const std::string& path, std::optional<std::uint64_t> maxSize = {},
                          const os::SizeKnown& sizeKnown = {}) {
        try {
            // Tests whether a bound was given, not its value, so a bound of 0 still takes the
            // bounded read. Without a bound sizeKnown is not used.
            if (maxSize)
                os::ReadWholeFile(path, *maxSize, sizeKnown);
            else
                os::ReadWholeFile(path);
        } catch (const EFOpenError& e) {
            // Any other exception type passes through and fails the test, so this also checks that
            // failures arrive as EFOpenError.
            return e.Message();
        }
        return "no error";
    }
    static std::string Frame(const std::string& path, const std::string& systemText) {
        return "Unable to open file \"" + path + "\": " + systemText;
    }
};

TEST_F(ReadWholeFile, ReadsEveryByte) {
    std::string bytes;
    // 7 is odd, so i * 7 % 256 runs through all 256 byte values before it repeats.
    for (int i = 0; i < 300000; ++i)
        bytes.push_back(static_cast<char>(i * 7 % 256));
    // Larger than a large page, so that the read also goes through memory advised for them.
    std::string large(5 * MB + 3, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 131 / 7);
    // The length 4 is given because the literal starts with a zero byte, where a plain C string
    // would end. Its \r\n would also show any line-end translation.
    for (const std::string& content : {std::string(), std::string("\0\r\n\xFF", 4), bytes, large}) {
        SCOPED_TRACE(content.size());
        EXPECT_EQ(os::ReadWholeFile(Write("f.s1p", content).string()), content);
    }
}

TEST_F(ReadWholeFile, FileLargerThanTheBoundIsRefusedBeforeItIsRead) {
    const std::string path = Write("f.s1p", std::string(MB, 'x')).string();
    const std::string outOfMemory = Frame(path, os::OutOfMemoryText());
    struct Case {
        std::uint64_t maxSize;
        bool read;
    };
    // The bound is inclusive: a file of exactly MB bytes passes a bound of MB and fails one of MB
    // - 1.
    for (const Case c : {Case{MB - 1, false}, Case{0, false}, Case{MB, true}}) {
        SCOPED_TRACE(c.maxSize);
        bool told = false;
        const std::string failure =
            FailureOf(path, c.maxSize, [&](std::uint64_t size) { told = size == MB; });
        EXPECT_EQ(failure, c.read ? "no error" : outOfMemory);
        // Refused ones never got as far as allocating for the file.
        EXPECT_EQ(told, c.read);
    }
}

TEST_F(ReadWholeFile, SparseFileLargerThanMemoryIsRefusedAtOnce) {
    const std::uint64_t available = os::AvailableMemory();
    // With 0 available the file below would be resized to nothing and there would be no refusal to
    // see.
    ASSERT_GT(available, 0u);
    const fs::path path = dir / "sparse.s1p";
    std::ofstream(path, std::ios::binary) << "! sparse";
    // Half as much again as is available: 8 GB free makes a file of 12 GB. Growing it by resizing
    // writes no data, so a file system with sparse files needs hardly any disk for it.
    fs::resize_file(path, available + available / 2);
    bool told = false;
    EXPECT_EQ(FailureOf(path.string()), Frame(path.string(), os::OutOfMemoryText()));
    EXPECT_EQ(FailureOf(path.string(), os::HoldableFileSize(), [&](std::uint64_t) { told = true; }),
              Frame(path.string(), os::OutOfMemoryText()));
    EXPECT_FALSE(told);
}

TEST_F(ReadWholeFile, FileGrowingWhileReadIsBoundedTheSameWay) {
    // Read on the caller's thread, and ahead on another.
    for (const std::uint64_t size : {MB, 5 * MB}) {
        SCOPED_TRACE(size);
        const std::string start(size, 'a');
        const std::string path = Write("growing.s1p", start).string();
        const std::string more(4 * MB, 'b');
        // The file grows once its size has been taken, as a file still being written does.
        bool grew = false;
        const auto grow = [&](std::uint64_t) {
            std::ofstream out(path, std::ios::binary | std::ios::app);
            grew = out.is_open() && (out << more).good();
        };
#ifdef _WIN32
        // On Windows writers are kept out while the file is read: it cannot grow under the
        // reader.
        EXPECT_EQ(os::ReadWholeFile(path, size + MB, grow), start);
        EXPECT_FALSE(grew);
#else
        // The size first taken is within the bound, so the callback runs, and the 4 MB it adds
        // then overshoot. For a start of 1 MB the bound is 2 MB and the file ends at 5 MB, so the
        // refusal has to come from what is actually read.
        EXPECT_EQ(FailureOf(path, size + MB, grow), Frame(path, os::OutOfMemoryText()));
        EXPECT_TRUE(grew);
        // The refused read has already appended its 4 MB; without a fresh start the next read
        // would return them twice.
        Write("growing.s1p", start);
        EXPECT_EQ(os::ReadWholeFile(path, size + 8 * MB, grow), start + more);
#endif
    }
}

// Files small enough to be read on the caller's thread, and large enough to be read ahead on
// another.
const std::size_t FileSizes[] = {300000, 5 * MB + 3};

std::string Numbered(std::size_t size) {
    std::string content(size, '\0');
    // The pattern steps by 18 or 19 (0, 18, 37, 56) and repeats only after 7 * 256 = 1792 bytes,
    // so a 4096-byte piece swapped with its neighbour does not compare equal.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 131 / 7);
    return content;
}

TEST_F(ReadWholeFile, ChunksAreTheFileInOrderEachNoLargerThanAsked) {
    for (const std::size_t fileSize : FileSizes) {
        const std::string content = Numbered(fileSize);
        const std::string path = Write("f.s1p", content).string();
        // 7 divides neither file size, so the end does not fall on a full chunk: 300000 is 42857 *
        // 7 + 1. The last size is larger than the file itself.
        for (const std::size_t size :
             {std::size_t{7}, std::size_t{4096}, os::ReadChunkSize, content.size() + 1}) {
            SCOPED_TRACE(std::to_string(fileSize) + " bytes in chunks of " + std::to_string(size));
            std::string read;
            std::size_t largest = 0;
            std::uint64_t announced = 0;
            os::ReadFileChunks(
                path, content.size(), [&](std::uint64_t n) { announced = n; },
                [&](std::string_view chunk) {
                    largest = std::max(largest, chunk.size());
                    read.append(chunk);
                    return true;
                },
                size);
            EXPECT_EQ(announced, content.size());
            // Chunks may be smaller than asked, so only the upper limit is checked.
            EXPECT_LE(largest, size);
            // Compared inside EXPECT_TRUE, so that a mismatch does not print megabytes of content.
            EXPECT_TRUE(read == content);
        }
    }
    // A byte at a time, for the small file alone.
    const std::string content = Numbered(FileSizes[0]);
    std::string read;
    os::ReadFileChunks(
        Write("f.s1p", content).string(), MB, {},
        [&](std::string_view chunk) {
            read.append(chunk);
            return true;
        },
        1);
    EXPECT_TRUE(read == content);
}

TEST_F(ReadWholeFile, ReadingStopsWhenNoMoreIsWanted) {
    for (const std::size_t fileSize : FileSizes) {
        SCOPED_TRACE(fileSize);
        const std::string path = Write("f.s1p", Numbered(fileSize)).string();
        int calls = 0;
        // The second call returns false and must be the last. With chunks of at most 1000 bytes
        // even the small file would otherwise give 300 calls or more.
        os::ReadFileChunks(
            path, 8 * MB, {}, [&](std::string_view) { return ++calls < 2; }, 1000);
        EXPECT_EQ(calls, 2);
    }
}

TEST_F(ReadWholeFile, RunningOutOfMemoryOverTheChunksIsTheFilesError) {
    for (const std::size_t fileSize : FileSizes) {
        SCOPED_TRACE(fileSize);
        const std::string path = Write("f.s1p", Numbered(fileSize)).string();
        const std::string outOfMemory = Frame(path, os::OutOfMemoryText());
        const auto failure = [&](const os::SizeKnown& sizeKnown, const os::ChunkRead& chunkRead) {
            try {
                os::ReadFileChunks(path, 8 * MB, sizeKnown, chunkRead, 1000);
            } catch (const EFOpenError& e) {
                // A bad_alloc or length_error that was not turned into the file's error is not
                // caught here and fails the test.
                return e.Message();
            }
            return std::string("no error");
        };
        const auto fine = [](std::string_view) { return true; };
        EXPECT_EQ(failure([](std::uint64_t) { throw std::bad_alloc(); }, fine), outOfMemory);
        int calls = 0;
        EXPECT_EQ(failure({},
                          [&](std::string_view) {
                              // Two chunks have been delivered by now, so the failure comes in the
                              // middle of the reading.
                              if (++calls == 3)
                                  throw std::bad_alloc();
                              return true;
                          }),
                  outOfMemory);
        // The return type is spelled out because a lambda that only throws would be deduced to
        // return void, while a chunk callback has to return bool.
        EXPECT_EQ(failure({}, [](std::string_view) -> bool { throw std::length_error("long"); }),
                  outOfMemory);
    }
}

TEST(LargePageMemory, BlocksOfEverySizeAreWholeAndApart) {
    const BlockMemory& memory = os::LargePageMemory();
    const std::size_t sizes[] = {1, 4095, 256 * 1024 - 1, 256 * 1024, 2 * MB, 5 * MB + 3};
    // Each block's first and last bytes marked with its number, and read back once all exist.
    std::vector<char*> blocks;
    for (const std::size_t size : sizes) {
        auto* block = static_cast<char*>(memory.allocate(size));
        // The count is taken before the push, so block i is marked 'a' + i. In the block of size 1
        // both marks are the same byte.
        block[0] = block[size - 1] = static_cast<char>('a' + blocks.size());
        blocks.push_back(block);
    }
    // Reading starts only after the last block is marked: if two blocks overlapped on a marked
    // byte, the later mark would have replaced the earlier one.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i][0], 'a' + static_cast<int>(i));
        EXPECT_EQ(blocks[i][sizes[i] - 1], 'a' + static_cast<int>(i));
        memory.release(blocks[i], sizes[i]);
    }
}

TEST(OsErrorText, HasNoTrailingLineBreak) {
    for (const std::string& text : {os::ErrorText(ENOENT), os::OutOfMemoryText()}) {
        // Stops here on an empty text, because back() on an empty string is undefined.
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.back(), '\n');
        EXPECT_NE(text.back(), '\r');
    }
}

// The system's texts differ on Windows; test_os_file_windows.cpp checks them there.
#ifndef _WIN32
TEST_F(ReadWholeFile, FailuresCarryTheNameAndTheSystemText) {
    const std::string missing = (dir / "missing.s1p").string();
    EXPECT_EQ(FailureOf(missing), Frame(missing, "No such file or directory"));
    EXPECT_EQ(FailureOf(dir.string()), Frame(dir.string(), "Is a directory"));
    // Pins the text itself, which the tests above take from the same function they compare with.
    EXPECT_EQ(os::OutOfMemoryText(), "Cannot allocate memory");
}

// A socket bound to a path in the folder, for as long as the object lives.
class BoundSocket {
public:
    explicit BoundSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = path.string();
        // The name must be shorter than sun_path, so that the zeroed address keeps a terminating
        // zero. Either failure leaves bound_ false for the test to notice.
        if (fd_ < 0 || name.size() >= sizeof address.sun_path)
            return;
        name.copy(address.sun_path, name.size());
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~BoundSocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool Bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

TEST_F(ReadWholeFile, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((dir / "fifo.s1p").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.s1p");
    fs::create_symlink("/dev/null", dir / "null.s1p");
    fs::create_directory(dir / "folder.s1p");
    fs::create_directory_symlink(dir / "folder.s1p", dir / "folder link.s1p");
    const BoundSocket socket(dir / "socket.s1p");
    // A temporary folder with a long path may not fit a socket address; the test then stops here
    // instead of reporting a missing file as a wrong refusal.
    ASSERT_TRUE(socket.Bound());

    struct Case {
        const char* what;
        fs::path path;
        const char* systemText;
    };
    const Case cases[] = {
        // Opening one for reading would wait for a writer for ever.
        {"a named pipe with no writer", dir / "fifo.s1p", "Operation not supported"},
        // Reading it would never end, and the memory would run out first.
        {"a link to /dev/zero", dir / "zero.s1p", "Operation not supported"},
        {"/dev/zero", "/dev/zero", "Operation not supported"},
        {"a link to /dev/null", dir / "null.s1p", "Operation not supported"},
        {"/dev/null", "/dev/null", "Operation not supported"},
        {"a socket", dir / "socket.s1p", "Operation not supported"},
        {"a folder", dir / "folder.s1p", "Is a directory"},
        {"a link to a folder", dir / "folder link.s1p", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FailureOf(c.path.string()), Frame(c.path.string(), c.systemText));
    }
}

TEST_F(ReadWholeFile, FileWhoseSizeTheSystemDoesNotKnowIsReadWhole) {
    // Files under /proc report size 0 and still hold text.
    const std::string status = os::ReadWholeFile("/proc/self/status");
    EXPECT_NE(status.find("VmPeak:"), std::string::npos);
    // The reported size of 0 passes any bound, so this refusal must come from counting the bytes
    // as they are read.
    EXPECT_EQ(FailureOf("/proc/self/status", 16),
              Frame("/proc/self/status", "Cannot allocate memory"));
}
#endif

} // namespace
} // namespace quillorn
