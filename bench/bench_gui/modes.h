#pragma once
// bench_gui's modes: each child mode measures one thing in a process of its own and prints its
// figures; the driver runs them all and prints the table.

#include <QString>

namespace quillorn::bench {

// Open src, Simplify and both together, beside the core alone.
int Commands(const QString& path, int runs);
// The same for a file with one enormous line, whose Simplify may end in the conversion error.
int LongLine(const QString& path, int runs);
// Typing, deleting and scrolling in the file's text.
int Edit(const QString& path);
// Peak resident memory after opening and simplifying the file, or of the empty window alone
// (null path).
int Memory(const QString* path);
// Every mode in fresh processes, then the table.
int Driver();

} // namespace quillorn::bench
