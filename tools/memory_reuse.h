// Memory a batch frees, kept for its next pictures.
#pragma once

// The jobs of a batch allocate and free the same large blocks picture after
// picture; glibc would map each afresh and give it back at once, a page fault
// per page on first write, which costs as much as packing a flat picture.
// This keeps blocks up to 32 MiB in the heap, and up to 64 MiB of freed
// memory a heap before any goes back. Elsewhere it does nothing.
void KeepFreedMemoryForReuse();
