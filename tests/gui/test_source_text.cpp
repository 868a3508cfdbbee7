// The chosen file's text as the source box takes it over: the platform's read and the text's
// loading joined, chunk by chunk.

#include "core/errors.h"
#include "core/text_decode.h"
#include "gui/source_text.h"
#include "platform/os_file.h"
#include "support/hex_dump.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillorn {
namespace {

using namespace std::literals;
using testing::HexDump;

// The fixture has the same name as the function under test and hides it inside these tests, which
// is why the calls are written `quillorn::LoadSourceText`.
class LoadSourceText : public testing::TempFolderTest {};

TEST_F(LoadSourceText, GivesTheDecodedTextWhateverTheChunkSize) {
    std::string sweep = "\xEF\xBB\xBF! caf\xC3\xA9 \xF0\x9F\x93\xA1\r\n# Hz S RI R 50\r\n";
    for (int i = 0; i < 2000; ++i)
        sweep += std::to_string(1000000 + i * 13000) + " 0.5 -0.5\r\n";
    sweep += "\xE2\x82"; // cut by the file's end
    // The second file is big-endian UTF-16 ending in half a surrogate pair. Its literal is split
    // before the 7 because `\07` would be read as one octal escape. The `s` suffix keeps the zero
    // bytes.
    const std::string files[] = {
        sweep,
        "\xFE\xFF\0!\0 \xD8\x3D\xDC\xE1\0\r\0\n\0#\0\r\0"
        "7\xD8\x3D"s,
        "0123456789\r\n\0after the zero\r\n"s,
    };
    for (const std::string& bytes : files) {
        const std::string path = Write("f.s1p", bytes).string();
        // Decoding all the bytes at once is the reference, so the loop checks that chunking
        // changes nothing, not that the decoding itself is right.
        const std::string expected = DecodeSourceText(bytes);
        // Chunks of 1 cut every multi-byte character; chunks of 5 first cut the UTF-16 file in the
        // middle of a two-byte unit.
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, os::ReadChunkSize}) {
            SCOPED_TRACE(HexDump(std::string_view(bytes).substr(0, 24)) + "... in chunks of " +
                         std::to_string(chunk));
            std::uint64_t announced = 0;
            const TextStore store = quillorn::LoadSourceText(
                path, [&](std::uint64_t n) { announced = n; }, chunk);
            // The announced size counts raw file bytes, byte order mark included, not decoded
            // text.
            EXPECT_EQ(announced, bytes.size());
            EXPECT_TRUE(store.Bytes() == expected);
            EXPECT_EQ(store.breaks.Count(),
                      static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\n')));
        }
    }
}

TEST_F(LoadSourceText, RefusesWithTheMessagesOfTheRead) {
    const std::string missing = (dir / "missing.s1p").string();
    // Returns the message of an `EFOpenError`, or a marker if nothing was thrown; any other
    // exception escapes and fails the test.
    const auto failure = [](const auto& read) {
        try {
            read();
        } catch (const EFOpenError& e) {
            return e.Message();
        }
        return std::string("no error");
    };
    const std::string message = failure([&] { quillorn::LoadSourceText(missing); });
    EXPECT_EQ(message, failure([&] { os::ReadWholeFile(missing); }));
    // Without this, two calls that both succeeded would compare equal.
    EXPECT_NE(message, "no error");
    EXPECT_EQ(failure([&] { quillorn::LoadSourceText(dir.string()); }),
              failure([&] { os::ReadWholeFile(dir.string()); }));
}

#ifdef __linux__
TEST_F(LoadSourceText, AFileWhoseSizeTheSystemDoesNotKnowIsLoadedWhole) {
    // Files under /proc report size 0 and still hold text.
    const TextStore store = quillorn::LoadSourceText("/proc/self/status", {}, 64);
    // This entry lies well beyond the first 64 bytes, so finding it shows that reading went on
    // past one chunk.
    EXPECT_NE(store.Bytes().find("VmPeak:"), std::string_view::npos);
    EXPECT_GT(store.breaks.Count(), 10u);
}
#endif

} // namespace
} // namespace quillorn
