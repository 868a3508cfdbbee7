/*
 * Prints padded text rows to standard output and formats the numbers that go in them. Heading and
 * Row use the same three widths, so their columns line up; a longer cell is printed whole and
 * pushes the rest of its line right.
 */
#include "shared/table.h"

#include <cstdio>

namespace quillorn::bench {

void Table::Heading() const {
    std::printf("%-*s %-*s %-*s %s\n", figure_, "figure", measured_, "measured", target_, "target",
                "");
}

void Table::Row(const std::string& figure, const std::string& measured, const std::string& target,
                bool ok) const {
    std::printf("%-*s %-*s %-*s %s\n", figure_, figure.c_str(), measured_, measured.c_str(),
                target_, target.c_str(), ok ? "ok" : "over");
}

void Table::Info(const std::string& figure, const std::string& measured) const {
    std::printf("%-*s %s\n", figure_, figure.c_str(), measured.c_str());
}

std::string Format(const char* format, double a, double b, double c, double d) {
    char buffer[200];
    // A longer result is cut to 199 characters.
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

std::string Ms(double seconds) {
    return Format(seconds < 0.01 ? "%.2f ms" : "%.1f ms", seconds * 1e3);
}

} // namespace quillorn::bench
