#pragma once
// A whole text with every '\n' as CR LF, in one pass: the clipboard's form, for the tests and
// benchmarks that work out what the window puts there.

#include "text/line_breaks.h"

#include <QByteArray>

#include <string_view>

namespace quillorn {

inline QByteArray CrLfBytes(std::string_view text) {
    QByteArray out(static_cast<qsizetype>(line_breaks::CrLfSize(text)), Qt::Uninitialized);
    line_breaks::AppendCrLf(text, out.data());
    return out;
}

} // namespace quillorn
