#pragma once
// How a benchmark's driver runs its measurements in fresh processes: the driver starts this same
// program again with a mode's arguments, the child prints one "name value..." line a figure, and
// the driver reads them back. Also the floor other programs give: cat reading the same file.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace quillorn::bench {

// A child's figures by name; a line may carry several values.
using Figures = std::map<std::string, std::vector<double>>;

// Child side: one figure.
void Print(const char* name, double value);

// Runs this program again with `args` and reads back its figures; a child that fails ends the
// driver too.
Figures Child(const QStringList& args);

// Value `i` of the figure `name`; a figure missing ends the program.
double At(const Figures& f, const char* name, std::size_t i = 0);

// `cat FILE > /dev/null`: the median of five runs including the process start, negative when cat
// did not run.
double CatSeconds(const QString& path);

} // namespace quillorn::bench
