// The memory mode: peak resident memory after Open src and Simplify, once or again and again, or
// of the empty window.

#include "bench_gui/modes.h"
#include "bench_gui/window.h"
#include "shared/child.h"
#include "shared/timing.h"

#include <QPushButton>

namespace quillorn::bench {

int Memory(const QString* path, int cycles) {
    Window w;
    for (int i = 0; path != nullptr && i < cycles; ++i) {
        w.form.LoadChosenFile(*path);
        w.Paint();
        w.form.SimplifyButton()->click();
        w.Paint();
    }
    Print("peak", PeakResidentMiB());
    // Read only now: the clipboard makes its bytes when someone asks, and this process asking
    // would count them in its own peak.
    if (path != nullptr && ClipboardBytes() != w.form.MemoDest()->SelectedTextCrLf())
        Fail("the clipboard does not hold the result");
    return 0;
}

} // namespace quillorn::bench
