/*
 * Computes the row and buffer sizes that are held against the caller's lengths, testing for
 * overflow before a product or sum is formed.
 */
#include "api/layout.h"

#include "decode/pixels.h"

bool MultiplyChecked(size_t a, size_t b, size_t* product_ret) {
    if (a != 0 && b > SIZE_MAX / a) return false;
    *product_ret = a * b;
    return true;
}

tesmora_status RowSize(uint32_t width, tesmora_format format, size_t* row_ret) {
    const size_t bpp = BytesPerPixel(format);
    if (bpp == 0) return TESMORA_ERR_ARGUMENT;
    return MultiplyChecked(width, bpp, row_ret) ? TESMORA_OK : TESMORA_ERR_SIZE_OVERFLOW;
}

tesmora_status Layout(uint32_t width, uint32_t height, tesmora_format format, size_t* stride,
                      size_t* size_ret) {
    size_t row;
    tesmora_status status = RowSize(width, format, &row);
    if (status != TESMORA_OK) return status;
    if (*stride == 0) *stride = row;
    if (*stride < row) return TESMORA_ERR_STRIDE;
    // Must come before height - 1, which would wrap for a height of 0.
    if (height == 0 || row == 0) {
        *size_ret = 0;
        return TESMORA_OK;
    }
    size_t above;
    // The sum is tested by subtraction, since above + row could itself wrap.
    if (!MultiplyChecked(*stride, height - 1, &above) || above > SIZE_MAX - row) return TESMORA_ERR_SIZE_OVERFLOW;
    *size_ret = above + row;
    return TESMORA_OK;
}
