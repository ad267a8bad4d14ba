// Builds without libimagequant (the Windows tool) pack palettised and grey pictures only.
#include "quantise.h"

bool QuantisePicture(const RgbaPicture&, bool, IndexedPicture*, std::string* why_ret) {
    *why_ret = "this tesmora has no quantiser built in; save the picture with 256 colours (palettised PNG or "
               "1-, 4- or 8-bit BMP) first";
    return false;
}
