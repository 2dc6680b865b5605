#pragma once
// Hints to the system about large blocks of memory; what a block holds never
// depends on them.

#include <cstddef>

namespace platform {

// Asks for large pages under a block that is about to be filled and then
// reached in a scattered order: fewer page faults and address-translation
// misses. Blocks of less than a few megabytes are left as they are.
void AdviseLargePages(void* block, std::size_t size);

}  // namespace platform
