#pragma once
// Qt's byte arrays as the core's byte strings, without a copy: the view lives as long as the array.

#include <QByteArray>

#include <cstddef>
#include <string_view>

namespace quillorn {

inline std::string_view BytesOf(const QByteArray& bytes) noexcept {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace quillorn
