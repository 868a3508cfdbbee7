// The extended-length form of long Windows paths: plain string work, tested on every platform.
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace quillorn {
namespace {

// A folder name that brings a path to exactly `length` characters after `head`.
std::wstring Padded(const std::wstring& head, std::size_t length, const std::wstring& tail) {
    // The fill takes what head and tail leave over: with a head of 3 characters and a tail of 6 it
    // is length - 9 copies of 'd'. The length must be at least the two together, or the unsigned
    // subtraction wraps to a huge count.
    return head + std::wstring(length - head.size() - tail.size(), L'd') + tail;
}

std::string Narrow(const std::wstring& wide) {
    std::string out;
    // Each unit outside ASCII becomes one '?', so two different names can narrow to the same text.
    for (wchar_t c : wide)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

TEST(ExtendedLengthPath, LongFullPathsGetThePrefixOthersStayAsTheyCame) {
    // The lengths are built from the limit itself, so the cases at n - 1 and n pin the first
    // length that gets the prefix.
    const std::size_t n = os::LongPathLength;
    struct Case {
        const char* what;
        std::wstring path, expected;
    };
    const Case cases[] = {
        {"one short of the limit", Padded(L"C:\\", n - 1, L"\\x.s1p"),
         Padded(L"C:\\", n - 1, L"\\x.s1p")},
        {"at the limit", Padded(L"C:\\", n, L"\\x.s1p"),
         L"\\\\?\\" + Padded(L"C:\\", n, L"\\x.s1p")},
        {"lower-case drive, far past the limit", Padded(L"z:\\", 3 * n, L"\\x.s1p"),
         L"\\\\?\\" + Padded(L"z:\\", 3 * n, L"\\x.s1p")},
        {"forward slashes become backslashes", Padded(L"C:/", n, L"/a/x.s1p"),
         L"\\\\?\\" + Padded(L"C:\\", n, L"\\a\\x.s1p")},
        {"non-ASCII names", Padded(L"D:\\Prüfung Ωmega 測試\\", n, L"\\x.s1p"),
         L"\\\\?\\" + Padded(L"D:\\Prüfung Ωmega 測試\\", n, L"\\x.s1p")},
        {"network path", Padded(L"\\\\server\\share\\", n, L"\\x.s1p"),
         L"\\\\?\\UNC\\" + Padded(L"server\\share\\", n - 2, L"\\x.s1p")},
        {"network path with slashes", Padded(L"//server/share/", n, L"/x.s1p"),
         L"\\\\?\\UNC\\" + Padded(L"server\\share\\", n - 2, L"\\x.s1p")},
        {"already extended", Padded(L"\\\\?\\C:\\", n, L"\\x.s1p"),
         Padded(L"\\\\?\\C:\\", n, L"\\x.s1p")},
        {"already extended network path", Padded(L"\\\\?\\UNC\\server\\share\\", n, L"\\x.s1p"),
         Padded(L"\\\\?\\UNC\\server\\share\\", n, L"\\x.s1p")},
        {"a device path", Padded(L"\\\\.\\C:\\", n, L"\\x.s1p"),
         Padded(L"\\\\.\\C:\\", n, L"\\x.s1p")},
        {"the system's own form", Padded(L"\\??\\C:\\", n, L"\\x.s1p"),
         Padded(L"\\??\\C:\\", n, L"\\x.s1p")},
        {"relative", Padded(L"sweeps\\", n, L"\\x.s1p"), Padded(L"sweeps\\", n, L"\\x.s1p")},
        {"relative to the drive's folder", Padded(L"C:", n, L"\\x.s1p"),
         Padded(L"C:", n, L"\\x.s1p")},
        {"rooted without a drive", Padded(L"\\", n, L"\\x.s1p"), Padded(L"\\", n, L"\\x.s1p")},
        {"three leading separators", Padded(L"\\\\\\", n, L"\\x.s1p"),
         Padded(L"\\\\\\", n, L"\\x.s1p")},
        {"short network path", L"\\\\server\\share\\x.s1p", L"\\\\server\\share\\x.s1p"},
        {"empty", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Narrowed so that a failure prints readably. The wide comparison below is the exact one,
        // as ü and Ω both narrow to '?'.
        EXPECT_EQ(Narrow(os::ExtendedLengthPath(c.path)), Narrow(c.expected));
        EXPECT_TRUE(os::ExtendedLengthPath(c.path) == c.expected);
    }
}

} // namespace
} // namespace quillorn
