#include "platform/os_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillorn::os {

void ReturnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
    // glibc's own starting value, no longer raised as blocks are freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace quillorn::os
