#pragma once
// The program's error types. Each carries the exact text the user is shown.

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillorn {

// Base of our errors. Message() keeps the whole text; what() stops at a zero byte, which a
// quoted field may hold.
class EQuillornError : public std::runtime_error {
public:
    explicit EQuillornError(const std::string& message)
        : std::runtime_error(message), message_(message) {}
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

// A data line's first field is not an integer.
class EConvertError : public EQuillornError {
public:
    using EQuillornError::EQuillornError;
};

// A chosen file could not be opened or read.
class EFOpenError : public EQuillornError {
public:
    using EQuillornError::EQuillornError;
};

// The clipboard did not take a copy; `systemText` says why, in the system's words.
class EClipboardError : public EQuillornError {
public:
    explicit EClipboardError(std::string_view systemText)
        : EQuillornError("Unable to put the result on the clipboard: " + std::string(systemText)) {}
};

} // namespace quillorn
