// Test seams of the native platform layer: how many blocks each heap holds,
// and a way to make an allocation fail. Not available in Windows builds.
#pragma once

namespace seams {

// Blocks taken and not yet given back.
int LiveLocalBlocks();
int LiveModuleHeapBlocks();

// Counts allocations from either heap; the `n`th one from now (1-based) fails.
// 0 turns failing off.
void FailAllocationAt(int n);
// Allocations made (from either heap) since the process started.
long AllocationCount();

}  // namespace seams
