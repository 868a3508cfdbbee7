#pragma once
// How the memory the program frees goes back to the system.

namespace quillorn::os {

// Makes every large block the program frees go back to the system at once, where the C library
// would otherwise keep it. glibc raises the size from which a block gets pages of its own to the
// size of the largest such block freed so far (up to 32 MB), so that after one command the next
// command's texts and indexes come from its heap, where freed pages stay resident and are only
// partly reused: the program's memory then grows from run to run. Elsewhere nothing to do.
void ReturnLargeBlocksWhenFreed();

} // namespace quillorn::os
