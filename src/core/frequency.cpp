/*
 * Quotes the rejected field, byte for byte, in a thrown EConvertError.
 */
#include "core/frequency.h"

#include "core/errors.h"

#include <string>

namespace quillorn::detail {

void ThrowInvalidInteger(std::string_view text) {
    std::string message;
    // 24 is the opening quote plus the 23-byte tail.
    message.reserve(text.size() + 24);
    message += '"';
    message += text;
    message += "\" is an invalid integer";
    throw EConvertError(message);
}

} // namespace quillorn::detail
