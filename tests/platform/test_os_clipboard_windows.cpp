// The Windows clipboard's own text as other programs meet it, read back with the calls any
// Windows program pastes with. Built into the platform tests of Windows builds only.
#ifdef _WIN32

#include "core/errors.h"
#include "platform/os_clipboard.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace quillorn {
namespace {

// What the clipboard holds in `format`, as bytes without the terminating zero; "<none>" when it
// holds nothing in that format.
std::string Held(UINT format) {
    if (!OpenClipboard(nullptr))
        return "<cannot open>";
    std::string bytes = "<none>";
    if (const HANDLE data = GetClipboardData(format)) {
        const char* p = static_cast<const char*>(GlobalLock(data));
        const std::size_t unit = format == CF_UNICODETEXT ? 2 : 1;
        std::size_t n = 0;
        while (std::memcmp(p + n, "\0\0", unit) != 0)
            n += unit;
        bytes.assign(p, n);
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

std::string Bytes(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

bool Put(const std::u16string& text) {
    return os::PutClipboardUtf16(text.size(), [&text](char16_t* out, std::size_t units) {
        text.copy(out, units);
        return units == text.size();
    });
}

TEST(WindowsClipboard, OtherProgramsReadTheTextAndTheSystemsOtherFormsOfIt) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string ansi; // CF_TEXT, which the system makes when asked
    };
    const Case cases[] = {
        {"lines", u"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"empty", u"", ""},
        {"beyond the BMP, a surrogate pair", u"\U0001D11E \u00E9\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Put(c.text));
        EXPECT_EQ(Held(CF_UNICODETEXT), Bytes(c.text));
        if (!c.ansi.empty() || c.text.empty()) {
            EXPECT_EQ(Held(CF_TEXT), c.ansi);
        }
    }
}

TEST(WindowsClipboard, HeldByAnotherTheTextWaitsAndTheClipboardKeepsWhatItHeld) {
    ASSERT_TRUE(Put(u"before"));
    std::promise<void> opened, release;
    std::thread holder([&] {
        // Another thread opens it, as another program would.
        OpenClipboard(nullptr);
        opened.set_value();
        release.get_future().wait();
        CloseClipboard();
    });
    opened.get_future().wait();
    const bool whileHeld = Put(u"after");
    release.set_value();
    holder.join();
    EXPECT_FALSE(whileHeld);
    EXPECT_EQ(Held(CF_UNICODETEXT), Bytes(u"before"));
    ASSERT_TRUE(Put(u"after"));
    EXPECT_EQ(Held(CF_UNICODETEXT), Bytes(u"after"));
}

TEST(WindowsClipboard, AFillThatFallsShortPutsNothing) {
    ASSERT_TRUE(Put(u"before"));
    EXPECT_THROW(os::PutClipboardUtf16(5, [](char16_t*, std::size_t) { return false; }),
                 std::logic_error);
    EXPECT_EQ(Held(CF_UNICODETEXT), Bytes(u"before"));
}

} // namespace
} // namespace quillorn

#endif
