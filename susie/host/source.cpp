/*
 * Masks off the higher bits, so a flag of 8 still means a file name.
 */
#include "host/source.h"

#include "host/exports.h"

bool IsMemorySource(unsigned int flag) { return (flag & kSourceMask) != 0; }
