#pragma once
// Starting another program and handing it a text on its standard input, through a pipe: the text
// never goes through a file or the command line. POSIX systems only.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillorn::os {

// Copies the next bytes of a text, at most `capacity` (> 0), to `out`; returns how many, 0 at
// the end.
using NextPiece = std::function<std::size_t(char* out, std::size_t capacity)>;

// The program, looked up on PATH, and its arguments, each passed on as it is (no shell).
using ChildCommand = std::vector<std::string>;

// Starts the command, with this process's environment, in a session of its own (so that it is not
// ended with the terminal this program may have been started from), its output and errors
// discarded, writes the text to its standard input piece by piece, closes it and waits for the
// program to end. True when the whole text went in and the program ended with exit code 0. Gives up
// after `patience` in all, ending the program then. Never raises SIGPIPE in this process and never
// throws: a program that cannot be started, or that ends without reading its input, just gives
// false.
bool RunWithInput(const ChildCommand& command, const NextPiece& next,
                  std::chrono::milliseconds patience) noexcept;

} // namespace quillorn::os
