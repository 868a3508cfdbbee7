#pragma once
// A text in an edit model, laid out at a width as the box lays it out, without a widget: what the
// tests of the layout cache, the view position and the caret moves work on.

#include "text/edit_model.h"
#include "textbox/layout_cache.h"

#include <QFont>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quillorn::testing {

struct LaidOutText {
    explicit LaidOutText(std::string text, int width = 200) {
        model.SetText(std::move(text));
        cache.SetStyle(QFont(), Qt::LeftToRight, width, nullptr);
    }
    const TextBuffer& Text() const noexcept { return model.Text(); }

    // Every row of the text, top to bottom: where it starts and the slice it belongs to.
    struct Row {
        std::size_t start;
        std::size_t slice;
        int number; // within its slice
    };
    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        for (std::size_t at = 0; at != NoSlice;) {
            const LaidOutSlice& s = cache.At(at);
            for (int i = 0; i < s.layout->lineCount(); ++i)
                rows.push_back({s.PositionOf(s.layout->lineAt(i).textStart()), s.start, i});
            at = cache.Next(s);
        }
        return rows;
    }

    EditModel model;
    LayoutCache cache{model.Text()};
};

// Words of a few letters with blanks between them, `bytes` long in all, without a line break.
inline std::string Prose(std::size_t bytes) {
    static const char* const words[] = {"alpha", "be", "gamma", "delta", "e", "zeta", "etaeta"};
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i)
        text += std::string(words[i % 7]) + ' ';
    text.resize(bytes);
    return text;
}

} // namespace quillorn::testing
