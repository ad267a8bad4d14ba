// Every way the plug-in declines a file, as the tool words it.
#include <gtest/gtest.h>

#include <string>

#include "tools/grp_module.h"
#include "encode/grp_write.h"
#include "encode/szdd_write.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds an image whose head may claim a size its pixels do not have. WriteGrpImage is given 1 by
// `pixelBytes`, which matches the data, and the claimed width and height then replace those
// values.
Bytes Image(uint32_t width, uint32_t height, size_t pixelBytes) {
    Bytes palette(768, 0x11), image;
    const Bytes pixels(pixelBytes, 3);
    // WriteGrpImage refuses sizes that disagree; those heads are patched in.
    EXPECT_TRUE(WriteGrpImage(palette.data(), 1, static_cast<uint32_t>(pixelBytes), pixels.data(), pixelBytes, &image));
    // Both sizes are little-endian: width in bytes 773 to 776, height in 777 to 780, the last of
    // the 781-byte head. A width of 0x10000 is stored as 0, 0, 1, 0.
    for (int k = 0; k < 4; ++k) {
        image[773 + k] = static_cast<uint8_t>(width >> (8 * k));
        image[777 + k] = static_cast<uint8_t>(height >> (8 * k));
    }
    return image;
}

Bytes Packed(const Bytes& image) {
    Bytes c;
    EXPECT_TRUE(WriteSzddContainer(image.data(), image.size(), &c));
    return c;
}

// The container's header length set to `length`, whatever the stream holds.
Bytes WithLength(Bytes container, uint32_t length) {
    // Bytes 10 to 13 hold the unpacked length, lowest byte first. The stream is left alone, so the
    // two can disagree.
    for (int k = 0; k < 4; ++k) container[10 + k] = static_cast<uint8_t>(length >> (8 * k));
    return container;
}

// Stores data without back references: each 0xFF flag byte marks the next eight items as literals,
// so 80 bytes become ten groups. The length stays zero until WithLength sets it.
Bytes LiteralsOnly(const Bytes& data) {
    Bytes c = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 0, 0, 0, 0, 0};
    for (size_t i = 0; i < data.size(); i += 8) {
        c.push_back(0xFF);
        for (size_t k = i; k < i + 8 && k < data.size(); ++k) c.push_back(data[k]);
    }
    return c;
}

TEST(DecodeGrpFile, SaysWhyThePluginDeclined) {
    Bytes depth4 = Image(4, 4, 16);
    // Only this byte changes, so the depth is what gets the file declined.
    depth4[3] = 4;
    const Bytes whole = Image(4, 4, 16);
    const Bytes head80(whole.begin(), whole.begin() + 80);
    const std::string text = "plain words, no container";
    struct Case {
        const char* name;
        Bytes file;
        std::string why;
    };
    // A whole 4 × 4 image is 781 + 16 = 797 bytes. That length over 80 literals makes the stream
    // run out inside the head, while 500 over a full stream declares less than a head. 65536 ×
    // 65536 is 2^32, one more than 32 bits can hold.
    const Case cases[] = {
        {"text", Bytes(text.begin(), text.end()), "not a GRP image (no SZDD container)"},
        {"header cut", {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', 0, 9, 9}, "truncated: the SZDD header is cut short"},
        {"other content", Packed(Bytes(2000, 'Q')), "not a GRP image (the container holds something else)"},
        {"depth 4", Packed(depth4), "unsupported depth: 4 bits per pixel (only 8-bit images are read)"},
        {"stream ends in the head", WithLength(LiteralsOnly(head80), 797),
         "truncated: the stream ends after 80 bytes of the 781-byte head"},
        {"shorter than a head", WithLength(Packed(Image(4, 4, 16)), 500),
         "truncated: the image is 500 bytes, less than its 781-byte head"},
        {"width beyond 2^31", Packed(Image(0x80000000u, 1, 16)), "width 2147483648 or height 1 too large"},
        {"area beyond 32 bits", Packed(Image(0x10000, 0x10000, 16)), "too large: 65536 × 65536 does not fit in 32 bits"},
        {"pixels missing", Packed(Image(5, 4, 16)), "truncated: 5 × 4 needs 20 bytes, image holds 16"},
    };
    // The whole sentence is compared, so any change of wording in DecodeGrpFile has to be made
    // here too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexedPicture picture;
        std::string why;
        EXPECT_FALSE(DecodeGrpFile("x.grp", c.file.data(), c.file.size(), &picture, &why));
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
