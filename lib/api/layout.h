// Sizes of pixel rows in the caller's memory, checked where they are computed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tesmora/tesmora.h"

// a x b in *product_ret; false when it does not fit a size_t.
bool MultiplyChecked(size_t a, size_t b, size_t* product_ret);

// One row of `width` pixels of `format`: ARGUMENT for an unknown format,
// SIZE_OVERFLOW when it does not fit.
tesmora_status RowSize(uint32_t width, tesmora_format format, size_t* row_ret);

// The bytes `height` rows take `*stride` apart (0: the smallest stride, which
// is then written back): stride x (height - 1) + one row, or 0 when empty.
tesmora_status Layout(uint32_t width, uint32_t height, tesmora_format format, size_t* stride, size_t* size_ret);
