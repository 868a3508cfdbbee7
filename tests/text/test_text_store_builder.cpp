#include "core/text_decode.h"
#include "oracles/text_buffer_oracle.h"
#include "support/hex_dump.h"
#include "text/text_buffer.h"
#include "text/text_store_builder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn {
namespace {

using namespace std::literals;

// A file's bytes handed to a builder in pieces of `piece` bytes, announced as `expected` bytes
// first (or not at all).
TextStore Load(std::string_view bytes, std::size_t piece, std::optional<std::uint64_t> expected,
               const BlockMemory& memory = PlainMemory) {
    TextStoreBuilder builder(memory);
    if (expected)
        builder.Expect(*expected);
    for (std::size_t from = 0; from < bytes.size(); from += piece) {
        if (!builder.Add(bytes.substr(from, piece)))
            break;
    }
    return builder.Finish();
}

// The first difference between a loaded store and the decoded text indexed whole, or "".
std::string DifferenceFromWhole(const TextStore& loaded, std::string_view bytes) {
    TextStore whole;
    whole.text = DecodeSourceText(bytes);
    whole.IndexAll();
    std::ostringstream out;
    if (loaded.Bytes() != whole.Bytes())
        out << "text " << testing::HexDump(loaded.Bytes().substr(0, 64)) << "... expected "
            << testing::HexDump(whole.Bytes().substr(0, 64));
    else if (loaded.breaks.Count() != whole.breaks.Count())
        out << loaded.breaks.Count() << " breaks, expected " << whole.breaks.Count();
    else if (loaded.checkpoints.size() != whole.checkpoints.size())
        out << loaded.checkpoints.size() << " checkpoints, expected " << whole.checkpoints.size();
    else if (loaded.utf16Total != whole.utf16Total)
        out << "UTF-16 total " << loaded.utf16Total << ", expected " << whole.utf16Total;
    else {
        for (std::size_t i = 0; i < whole.breaks.Count(); ++i) {
            if (loaded.breaks[i] != whole.breaks[i]) {
                out << "break " << i << " at " << loaded.breaks[i] << ", expected "
                    << whole.breaks[i];
                break;
            }
        }
        for (std::size_t k = 0; k < whole.checkpoints.size() && out.tellp() == 0; ++k) {
            if (loaded.checkpoints[k] != whole.checkpoints[k])
                out << "checkpoint " << k << " is " << loaded.checkpoints[k] << ", expected "
                    << whole.checkpoints[k];
        }
    }
    return out.str();
}

std::string Repeat(std::string_view unit, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i)
        s += unit;
    return s;
}

// Bytes as UTF-16 with a byte order mark, from ASCII and one pair.
std::string Utf16Le(std::string_view ascii) {
    std::string s = "\xFF\xFE";
    for (const char c : ascii) {
        if (c == '*') {
            s += "\x3D\xD8\xE1\xDC"sv;
        } else {
            s += c;
            s += '\0';
        }
    }
    return s;
}

// Texts around every size the builder treats apart: the 1 KB spans of the UTF-16 counts, the
// 64 KB after which it sizes the index from what it has seen, and a text whose start has no
// breaks and whose rest has one every few bytes, beyond the index's first size.
struct Case {
    const char* what;
    std::string bytes;
};
std::vector<Case> Cases() {
    return {
        {"empty file", ""},
        {"a byte order mark alone", "\xEF\xBB\xBF"},
        {"a sweep with CR LF", Repeat("14000000 0.5 -0.25\r\n", 200)},
        {"LF and lone CR", Repeat("a\nbb\rccc\r\n", 300)},
        {"characters of every length", Repeat("\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA1\r\n", 150)},
        {"ill-formed bytes", Repeat("\xC0\xAF x \xED\xA0\x80 \xF4\x90\r", 120)},
        {"UTF-16 with pairs and breaks", Utf16Le(Repeat("ab*\r\ncd\rx*\n", 150))},
        {"a zero character midway", Repeat("0123456789\r\n", 100) + '\0' + "rest\r\n"},
        {"a file cut inside a character", Repeat("xy\r\n", 500) + "\xF0\x9F\x93"},
        {"100 KB sweep", Repeat("7100000 0.123456789 -0.987654321\r\n", 3000)},
        {"a long first line, then short ones",
         Repeat("0123456789", 8000) + Repeat("\r\nab", 40000)},
    };
}

TEST(TextStoreBuilder, PiecesOfAnySizeGiveTheTextAndIndexesOfTheWhole) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::uint64_t size = c.bytes.size();
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7},
                                        std::size_t{1000}, std::size_t{70000}, size + 1}) {
            // Announced exactly, not at all, and short, as a file that grows while it is read.
            for (const std::optional<std::uint64_t> expected :
                 {std::optional<std::uint64_t>(size), std::optional<std::uint64_t>(),
                  std::optional<std::uint64_t>(size / 3)}) {
                ASSERT_EQ(DifferenceFromWhole(Load(c.bytes, piece, expected), c.bytes), "")
                    << "pieces of " << piece << ", expected "
                    << (expected ? std::to_string(*expected) : "none");
            }
        }
    }
}

TEST(TextStoreBuilder, ALoadedTextReadsAndEditsAsAnAssignedOne) {
    const std::string bytes = "! sweep\r\n# Hz S RI R 50\r\n\xC3\xA9t\xC3\xA9\r\n7000000 1 2\r"
                              "\xF0\x9F\x93\xA1\n14000000 3 4";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, bytes.size()}) {
        SCOPED_TRACE(piece);
        TextBuffer buffer;
        buffer.Assign(Load(bytes, piece, bytes.size()));
        oracle::PlainText plain{DecodeSourceText(bytes)};
        ASSERT_EQ(oracle::Compare(buffer, plain), "");
        // Typed text goes beside the loaded text, which stays where it was read.
        buffer.Insert(9, "typed\n");
        plain.text.insert(9, "typed\n");
        buffer.Erase(3, 4);
        plain.text.erase(3, 4);
        buffer.Insert(buffer.Size(), "\n\xE2\x82\xAC");
        plain.text += "\n\xE2\x82\xAC";
        EXPECT_EQ(oracle::Compare(buffer, plain), "");
    }
}

TEST(TextStoreBuilder, AZeroCharacterStopsTakingBytes) {
    TextStoreBuilder builder;
    EXPECT_TRUE(builder.Add("ab\r"));
    EXPECT_FALSE(builder.Add("\ncd\0ef"sv));
    EXPECT_FALSE(builder.Add("gh"));
    const TextStore store = builder.Finish();
    EXPECT_EQ(store.Bytes(), "ab\ncd");
    EXPECT_EQ(store.breaks.Count(), 1u);
}

// A UTF-8 file is given a text byte per file byte, however few bytes its first pieces hold: the
// encoding is known only from the third byte on, and UTF-16's half as much again, taken before
// that, would stay for good.
TEST(TextStoreBuilder, AUtf8FileKeepsNoRoomForUtf16WhateverItsFirstPieces) {
    const std::string bytes = Repeat("7100000 0.123456789 -0.987654321\n", 3000);
    const std::vector<std::vector<std::size_t>> firstPieces = {{}, {1}, {2}, {1, 1}, {1, 1, 1}};
    for (const std::vector<std::size_t>& first : firstPieces) {
        SCOPED_TRACE(::testing::PrintToString(first));
        TextStoreBuilder builder;
        builder.Expect(bytes.size());
        std::size_t from = 0;
        for (const std::size_t piece : first) {
            builder.Add(bytes.substr(from, piece));
            from += piece;
        }
        for (; from < bytes.size(); from += 4096)
            builder.Add(bytes.substr(from, 4096));
        const TextStore store = builder.Finish();
        EXPECT_EQ(store.Bytes(), bytes);
        EXPECT_EQ(store.loaded.capacity(), bytes.size());
    }
}

// Memory that counts what it hands out, and checks that each block comes back once with the
// size it was given for.
struct CountedMemory {
    static inline std::map<void*, std::size_t> live;
    static inline std::size_t largest = 0;
    static inline bool mismatch = false;
    static void* Allocate(std::size_t bytes) {
        void* block = ::operator new(bytes);
        live[block] = bytes;
        largest = std::max(largest, bytes);
        return block;
    }
    static void Release(void* block, std::size_t bytes) noexcept {
        const auto it = live.find(block);
        if (it == live.end() || it->second != bytes)
            mismatch = true;
        else
            live.erase(it);
        ::operator delete(block);
    }
    static constexpr BlockMemory Memory{Allocate, Release};
};

TEST(TextStoreBuilder, TextAndIndexesLiveInTheMemoryGivenAndAllOfItComesBack) {
    const std::string bytes = Repeat("7100000 0.123456789 -0.987654321\r\n", 3000);
    {
        TextBuffer buffer;
        // Announced short, so that the text grows.
        buffer.Assign(Load(bytes, 4096, bytes.size() / 2, CountedMemory::Memory));
        EXPECT_EQ(buffer.Size(), DecodeSourceText(bytes).size());
        EXPECT_GE(CountedMemory::largest, buffer.Size());
        // A text that a zero character ends early keeps no more than it needs.
        buffer.Assign(
            Load(bytes.substr(0, 50000) + '\0', 1000, bytes.size(), CountedMemory::Memory));
        ASSERT_FALSE(CountedMemory::live.empty());
        for (const auto& [block, size] : CountedMemory::live)
            EXPECT_LE(size, 50000u);
    }
    EXPECT_TRUE(CountedMemory::live.empty()) << CountedMemory::live.size() << " blocks kept";
    EXPECT_FALSE(CountedMemory::mismatch);
}

} // namespace
} // namespace quillorn
