// The memory mode: peak resident memory after one Open src and Simplify, or of the empty window.

#include "bench_gui/modes.h"
#include "bench_gui/window.h"
#include "shared/child.h"
#include "shared/timing.h"

#include <QPushButton>

namespace quillorn::bench {

int Memory(const QString* path) {
    Window w;
    if (path != nullptr) {
        w.form.LoadChosenFile(*path);
        w.Paint();
        w.form.SimplifyButton()->click();
        w.Paint();
        if (ClipboardBytes().isEmpty())
            Fail("nothing on the clipboard");
    }
    Print("peak", PeakResidentMiB());
    return 0;
}

} // namespace quillorn::bench
