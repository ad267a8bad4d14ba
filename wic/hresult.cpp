#include "hresult.h"

#include <wincodec.h>

namespace wic {

HRESULT HresultFromStatus(tesmora_status status) {
    switch (status) {
        case TESMORA_OK:
            return S_OK;
        // Not a GRP picture at all: WIC may try another decoder.
        case TESMORA_ERR_NO_CONTAINER:
        case TESMORA_ERR_NOT_GRP:
            return WINCODEC_ERR_UNKNOWNIMAGEFORMAT;
        // A GRP file whose head cannot be read, or contradicts itself.
        case TESMORA_ERR_IMAGE_TOO_SHORT:
        case TESMORA_ERR_HEAD_CUT:
        case TESMORA_ERR_PIXELS_EXCEED:
            return WINCODEC_ERR_BADHEADER;
        case TESMORA_ERR_DEPTH:
            return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
        case TESMORA_ERR_DIMENSIONS:
        case TESMORA_ERR_SIZE_OVERFLOW:
        case TESMORA_ERR_LIMIT:
            return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
        case TESMORA_ERR_NO_MEMORY:
            return E_OUTOFMEMORY;
        case TESMORA_ERR_ARGUMENT:
        case TESMORA_ERR_STRIDE:
        case TESMORA_ERR_BUFFER_SIZE:
            return E_INVALIDARG;
        default:
            // The statuses of packing, which a decode never gives.
            break;
    }
    return E_FAIL;
}

}  // namespace wic
