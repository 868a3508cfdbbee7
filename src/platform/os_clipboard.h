#pragma once

#include <string>

namespace quillorn::os {

// The system's text for a clipboard that another program holds open, trailing line break
// removed.
std::string ClipboardBusyText();

} // namespace quillorn::os
