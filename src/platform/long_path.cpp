#include "platform/long_path.h"

#include <algorithm>

namespace quillorn::os {
namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

std::wstring WithBackslashes(std::wstring_view prefix, std::wstring_view rest) {
    std::wstring path(prefix);
    path.append(rest);
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(prefix.size()), path.end(), L'/',
                 L'\\');
    return path;
}

} // namespace

std::wstring ExtendedLengthPath(std::wstring_view fullPath) {
    const std::wstring_view p = fullPath;
    if (p.size() < LongPathLength)
        return std::wstring(p);
    // C:\ or C:/
    if (IsDriveLetter(p[0]) && p[1] == L':' && IsSeparator(p[2]))
        return WithBackslashes(L"\\\\?\\", p);
    if (IsSeparator(p[0]) && IsSeparator(p[1])) {
        // \\?\ and \\.\ (and their forms with '/') are already taken as they stand.
        if ((p[2] == L'?' || p[2] == L'.') && IsSeparator(p[3]))
            return std::wstring(p);
        // \\server\share\...
        if (!IsSeparator(p[2]))
            return WithBackslashes(L"\\\\?\\UNC\\", p.substr(2));
    }
    // \??\ is the system's own form of \\?\.
    return std::wstring(p);
}

} // namespace quillorn::os
