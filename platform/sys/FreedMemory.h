// Memory the process has freed, handed back to the system: the allocator
// keeps the free pages of its arenas (one per thread that allocated) for
// reuse until it is asked to let them go.
#pragma once

namespace sys {

// Returns the free pages of every allocator arena to the system; nothing
// where the allocator offers no such call.
void ReturnFreedMemory();

}  // namespace sys
