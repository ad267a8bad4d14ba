// Builds without libimagequant (the Windows tool) pack palettised pictures only.
#include "tools/quantise.h"

bool QuantisingAvailable() { return false; }

bool QuantisePicture(const RgbaPicture&, bool, IndexedPicture*, std::string* why_ret) {
    *why_ret = "truecolor picture: this tesmora has no quantiser built in; save it with 256 colours "
               "(8-bit BMP) first";
    return false;
}
