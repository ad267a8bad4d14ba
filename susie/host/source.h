// Where the host's bytes come from.
#pragma once

// True for the memory source: any of the low three bits of `flag` set.
bool IsMemorySource(unsigned int flag);
