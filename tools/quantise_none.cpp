// Builds without libimagequant (the Windows tool) pack palettised pictures,
// and truecolour ones of 256 colours or fewer, exactly; nothing is quantised.
#include "quantise.h"

const bool kHaveQuantiser = false;

bool QuantisePicture(const RgbaPicture&, bool, IndexedPicture*, std::string* why_ret) {
    *why_ret = "this tesmora has no quantiser";
    return false;
}
