// Small files that declare huge pictures, made by our own code: every door's
// tests put them through that door, and the benchmarks measure what each
// costs there. Each holds a GRP (or, for packing, a BMP) a user could meet
// in a download folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tesmora/tesmora.h"

struct HostileFile {
    std::string name;              // a file name ending in .grp or .bmp
    std::string what;              // what it declares, for messages
    std::vector<uint8_t> bytes;
    tesmora_status status;         // the library's verdict with the default options
    tesmora_limit limit;           // for TESMORA_ERR_LIMIT, the limit it meets first; for a picture
                                   // to pack, TESMORA_LIMIT_UNREACHED when its data leaves most
                                   // of its pixels undefined (refused as cut short)
};

// The GRP files: each judged by tesmora_read_info with NULL options as `status` says.
std::vector<HostileFile> HostileGrpFiles();

// Pictures to pack: BMP and PNG files whose headers declare more than a GRP
// image or the default limits allow, in a few hundred bytes, or pictures
// within the limits whose data defines almost none of their pixels.
std::vector<HostileFile> HostilePictureFiles();
