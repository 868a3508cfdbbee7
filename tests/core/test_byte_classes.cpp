#include "core/byte_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace quillorn {
namespace {

ByteClasses Plainly(const unsigned char* p) {
    ByteClasses c{0, 0, 0, 0};
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        c.high |= p[i] >= 0x80 ? bit : 0;
        c.zero |= p[i] == 0 ? bit : 0;
        c.cr |= p[i] == '\r' ? bit : 0;
        c.lf |= p[i] == '\n' ? bit : 0;
    }
    return c;
}

// Both ways of classifying, wherever the block starts, on bytes next to the ones they look for
// (0x09, 0x0B, 0x0C, 0x0E, 0x7F, 0x80, 0x81, 0xFF, 0x01) so that a borrow or a sign would show.
TEST(ClassifyBytes, FindsEachKindOfByteWhereverTheBlockStarts) {
    const std::string pool("\0\r\n\t\x0B\x0C\x0E\x7F\x80\x81\x8A\x8D\xFF\x01 a", 17);
    std::mt19937 rng(20261217);
    unsigned char buffer[64 + 16];
    for (int round = 0; round < 20000; ++round) {
        for (unsigned char& b : buffer)
            b = static_cast<unsigned char>(pool[rng() % pool.size()]);
        const unsigned char* p = buffer + round % 16;
        const ByteClasses expected = Plainly(p);
        for (const ByteClasses got : {ClassifyBytes(p), ClassifyBytesByWords(p)}) {
            ASSERT_EQ(got.high, expected.high) << round;
            ASSERT_EQ(got.zero, expected.zero) << round;
            ASSERT_EQ(got.cr, expected.cr) << round;
            ASSERT_EQ(got.lf, expected.lf) << round;
        }
    }
}

} // namespace
} // namespace quillorn
