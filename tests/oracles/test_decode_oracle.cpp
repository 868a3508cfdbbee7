// DecodeSourceText against the plain reference decoder that fuzz_decode_source_text also uses.
#include "core/text_decode.h"
#include "oracles/decode_oracle.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quillorn {
namespace {

using namespace std::literals;

TEST(DecodeReference, ReadsTheContractsOwnExamples) {
    EXPECT_EQ(oracle::DecodeSourceText("a\r\nb\rc\n"sv), "a\nb\nc\n");
    EXPECT_EQ(oracle::DecodeSourceText("\xEF\xBB\xBF"
                                       "x\xE2\x82"sv),
              "x");
    EXPECT_EQ(oracle::DecodeSourceText("\xE0\x80\xAF"
                                       "A"sv),
              "???A");
    EXPECT_EQ(oracle::DecodeSourceText("\xFF\xFE"
                                       "A\0\x3D\xD8"
                                       "B"sv),
              "A?");
    EXPECT_EQ(oracle::DecodeSourceText("\xFE\xFF\xD8\x3D\xDC\xE1\0\0\0A"sv), "\xF0\x9F\x93\xA1");
}

// Every input of up to three bytes from a pool of the bytes where decoders go wrong, after each
// of the four choices of byte order mark: leads, the edges of the narrowed second-byte ranges,
// surrogate halves, CR, LF and zero.
TEST(DecodeReference, AgreesWithDecodeSourceTextOnEveryShortInput) {
    constexpr std::string_view pool =
        "\0\r\na\x7F\x80\x8F\x90\x9F\xA0\xBF\xC1\xC2\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF\xFE\xD8\xDC"sv;
    std::size_t checked = 0;
    for (char mark = 0; mark < 4; ++mark) {
        for (std::size_t length = 0; length <= 3; ++length) {
            std::size_t combinations = 1;
            for (std::size_t i = 0; i < length; ++i) {
                combinations *= pool.size();
            }
            for (std::size_t n = 0; n < combinations; ++n) {
                std::string input(1, mark);
                for (std::size_t i = 0, rest = n; i < length; ++i, rest /= pool.size()) {
                    input += pool[rest % pool.size()];
                }
                ASSERT_EQ(oracle::CompareDecode(input), "");
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 50000u);
}

} // namespace
} // namespace quillorn
