#pragma once
// <windows.h> as the Windows-only helpers of the C++ tests include it, and a handle that closes
// itself.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>

namespace quillorn::testing {

struct HandleCloser {
    void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

} // namespace quillorn::testing

#endif
