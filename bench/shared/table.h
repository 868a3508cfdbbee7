#pragma once
// The table a benchmark ends with: one row a figure, with what was measured, its target and
// whether it was met, and rows of information without a target.

#include <string>

namespace quillorn::bench {

class Table {
public:
    // Column widths of the figure's name, what was measured and the target.
    explicit Table(int figureWidth = 46, int measuredWidth = 52, int targetWidth = 22)
        : figure_(figureWidth), measured_(measuredWidth), target_(targetWidth) {}

    void Heading() const;
    void Row(const std::string& figure, const std::string& measured, const std::string& target,
             bool ok) const;
    void Info(const std::string& figure, const std::string& measured) const;

private:
    int figure_, measured_, target_;
};

// printf-style formatting of up to four numbers.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0);
// Seconds as milliseconds: two decimals under 10 ms, one above.
std::string Ms(double seconds);

} // namespace quillorn::bench
