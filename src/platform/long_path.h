#pragma once
// Windows opens a path of MAX_PATH (260) characters or more only in its extended-length form,
// \\?\C:\... or \\?\UNC\server\share\..., unless the user has switched long paths on for the
// whole system. Plain string work, so that it is tested on every platform.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillorn::os {

// Paths this long and longer need the extended-length form.
inline constexpr std::size_t LongPathLength = 260;

// The extended-length form of a full path of LongPathLength characters or more: a drive path
// gets "\\?\", a network path "\\?\UNC\" in place of its leading "\\", and every '/' becomes '\'.
// The system takes that form as it stands, so `fullPath` must already be normalised (no "." or
// ".." parts, as GetFullPathNameW gives it). A shorter path, a relative one, or one already in a
// device or extended form comes back unchanged.
std::wstring ExtendedLengthPath(std::wstring_view fullPath);

} // namespace quillorn::os
