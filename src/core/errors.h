#pragma once
// The program's error types. Each carries the exact text the user is shown.

#include <stdexcept>
#include <string>

namespace quillorn {

// A data line's first field is not an integer.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A chosen file could not be opened or read.
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quillorn
