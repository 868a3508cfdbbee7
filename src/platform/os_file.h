#pragma once
// Everything that needs the operating system's own calls lives behind these functions.

#include <string>
#include <string_view>

namespace quillorn::os {

// The system's text for an error number of the last failed file operation, trailing line break
// removed.
std::string ErrorText(int code);

// Reads the whole file named by a UTF-8 path. Throws EFOpenError with
// "Unable to open file \"<path>\": <system text>" when it cannot be opened or read.
std::string ReadWholeFile(std::string_view utf8Path);

} // namespace quillorn::os
