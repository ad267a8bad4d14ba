// The one packing policy (tesmora_pack) as `tesmora pack` applies it, on a
// table of pictures written by libpng and by hand as BMP: up to 256 colours
// packed exactly in the order they first appear, more refused with the count
// unless --quantise asks, transparency refused with the reason unless
// --background names a colour, which is then reported as a warning.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace {

using cli::Bytes;

struct Picture {
    uint32_t width, height;
    Bytes rgba;
};

// `colours` distinct colours in stripes; alpha `alpha` on every `every`th pixel (0: all opaque).
Picture Stripes(uint32_t colours, uint8_t alpha = 255, uint32_t every = 0) {
    Picture p{64, 64, {}};
    for (uint32_t i = 0; i < p.width * p.height; ++i) {
        const uint32_t c = i % colours;
        p.rgba.insert(p.rgba.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(255 - c % 256),
                                     every && i % every == 0 ? alpha : uint8_t{255}});
    }
    return p;
}

bool WritePng(const std::string& path, const Picture& p, bool withAlpha) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = p.width;
    img.height = p.height;
    img.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    Bytes pixels;
    for (size_t i = 0; i < p.rgba.size(); i += 4) pixels.insert(pixels.end(), &p.rgba[i], &p.rgba[i] + (withAlpha ? 4 : 3));
    return png_image_write_to_file(&img, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

void PutLe(Bytes* b, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b->push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// A 24-bit BMP as Paint saves it, bottom-up rows padded to 4 bytes.
Bytes Bmp24(const Picture& p) {
    const uint32_t stride = (p.width * 3 + 3) & ~3u;
    Bytes b = {'B', 'M'};
    PutLe(&b, 54 + stride * p.height, 4);
    PutLe(&b, 0, 4);
    PutLe(&b, 54, 4);
    PutLe(&b, 40, 4);
    PutLe(&b, p.width, 4);
    PutLe(&b, p.height, 4);
    PutLe(&b, 1, 2);
    PutLe(&b, 24, 2);
    for (int k = 0; k < 6; ++k) PutLe(&b, 0, 4);
    for (uint32_t y = p.height; y-- > 0;) {
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint8_t* q = &p.rgba[4 * (size_t{y} * p.width + x)];
            b.insert(b.end(), {q[2], q[1], q[0]});
        }
        b.resize(b.size() + stride - p.width * 3, 0);
    }
    return b;
}

// Packs, converts back and compares every pixel's colour with `want` (RGB).
void ExpectPackedExactly(const cli::ScratchDir& dir, const std::string& file, const Picture& want) {
    ASSERT_EQ(cli::RunTesmora(dir.path(), "convert packed.grp -f -o back.png").status, 0);
    IndexedPicture back;
    ASSERT_TRUE(cli::ReadPalettedPng(dir / "back.png", &back));
    ASSERT_EQ(back.pixels.size(), size_t{want.width} * want.height) << file;
    for (size_t i = 0; i < back.pixels.size(); ++i)
        ASSERT_EQ(Bytes(&back.palette[3 * back.pixels[i]], &back.palette[3 * back.pixels[i]] + 3),
                  Bytes(&want.rgba[4 * i], &want.rgba[4 * i] + 3))
            << file << " pixel " << i;
}

TEST(PackPolicy, TheTable) {
    cli::ScratchDir dir;
    struct Case {
        const char* name;
        Picture picture;
        bool alpha;        // written with an alpha channel
        const char* args;  // more of the command line
        int status;
        const char* says;  // part of what stderr must hold ("" for nothing but the summary)
        bool warned;
    };
    const Case cases[] = {
        {"16.png", Stripes(16), false, "", 0, "packed 1, warnings 0", false},
        {"256.png", Stripes(256), false, "", 0, "packed 1, warnings 0", false},
        {"257.png", Stripes(257), false, "", 1, "too many colours: the picture has 257, a GRP image holds 256", false},
        {"257q.png", Stripes(257), false, "--quantise", 0, "warning: 257 colours quantised to 256", true},
        {"opaque-rgba.png", Stripes(40), true, "", 0, "packed 1, warnings 0", false},
        {"alpha.png", Stripes(40, 128, 7), true, "", 1, "transparent: 586 pixels are not opaque", false},
        {"alpha-bg.png", Stripes(40, 0, 7), true, "--background '#FFFFFF'", 0,
         "warning: 586 pixels that were not opaque flattened onto #FFFFFF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WritePng(dir / c.name, c.picture, c.alpha));
        const cli::Run r = cli::RunTesmora(dir.path(), std::string("pack -f -o packed.grp ") + c.name + " " + c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(cli::Contains(r.err, c.says)) << r.err;
        if (c.warned) {
            EXPECT_TRUE(cli::Contains(r.err, "warnings 1")) << r.err;
        }
        if (c.status == 0 && !c.warned) ExpectPackedExactly(dir, c.name, c.picture);
    }
    // A 16-colour 24-bit BMP as Paint saves it: exact, also where no quantiser is built in.
    const Picture sixteen = Stripes(16);
    cli::WriteBytes(dir / "paint.bmp", Bmp24(sixteen));
    ASSERT_EQ(cli::RunTesmora(dir.path(), "pack -f -o packed.grp paint.bmp").status, 0);
    ExpectPackedExactly(dir, "paint.bmp", sixteen);
    // A flattened pixel is its colour blended onto the background.
    ASSERT_EQ(cli::RunTesmora(dir.path(), "pack -f -o packed.grp alpha-bg.png --background ffffff").status, 0);
    Picture flat = Stripes(40, 0, 7);
    for (size_t i = 0; i < flat.rgba.size(); i += 4)
        if (flat.rgba[i + 3] == 0) flat.rgba[i] = flat.rgba[i + 1] = flat.rgba[i + 2] = 255;
    ExpectPackedExactly(dir, "alpha-bg.png", flat);
    EXPECT_EQ(cli::RunTesmora(dir.path(), "pack -f -o packed.grp alpha.png --background white").status, 2);
}

TEST(PackPolicy, APaletteEntryThatIsTransparentIsRefusedToo) {
    cli::ScratchDir dir;
    // A palettised PNG whose entry 1 has alpha 0 in tRNS.
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    FILE* f = std::fopen((dir / "trns.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_init_io(png, f);
    png_set_IHDR(png, info, 4, 2, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{10, 20, 30}, {200, 100, 0}};
    png_set_PLTE(png, info, palette, 2);
    png_byte alpha[2] = {255, 0};
    png_set_tRNS(png, info, alpha, 2, nullptr);
    png_write_info(png, info);
    png_byte rows[2][4] = {{0, 1, 0, 1}, {1, 1, 0, 0}};
    for (auto& row : rows) png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    const cli::Run r = cli::RunTesmora(dir.path(), "pack trns.png -o t.grp");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(cli::Contains(r.err, "palettised PNG with transparency: transparent: 4 pixels are not opaque")) << r.err;
    EXPECT_EQ(cli::RunTesmora(dir.path(), "pack trns.png -o t.grp --background 000000").status, 0);
    // Under Japanese the reader's name for the picture is Japanese too.
    const cli::Run ja = cli::RunTesmoraInJapanese(dir.path(), "pack trns.png -o t.grp -f");
    EXPECT_TRUE(cli::Contains(ja.err, "透明色のあるパレット PNG: 透明な画素があります。GRP 画像は透明色を扱えませんが、4 画素が")) << ja.err;
    EXPECT_EQ(cli::EnglishWords(ja.err), "") << ja.err;
}

// Each refusal and warning of pack under Japanese: the kind of picture, the
// library's sentence and the tool's advice, no English word among them.
TEST(PackPolicy, RefusalsAndWarningsInJapanese) {
    cli::ScratchDir dir;
    ASSERT_TRUE(WritePng(dir / "alpha.png", Stripes(16, 0, 7), true));
    ASSERT_TRUE(WritePng(dir / "many.png", Stripes(300), false));
    cli::WriteBytes(dir / "many.bmp", Bmp24(Stripes(300)));
    Bytes cut = Bmp24(Stripes(16));
    cut.resize(cut.size() / 2);
    cli::WriteBytes(dir / "cut.bmp", cut);
    Bytes damaged = cli::ReadBytes(dir / "many.png");
    damaged[40] ^= 0xFF;
    cli::WriteBytes(dir / "damaged.png", damaged);
    struct Case {
        const char* args;
        const char* words;
    } const kCases[] = {
        {"pack alpha.png -o a.grp", "アルファ付きのフルカラーの PNG: 透明な画素があります。"},
        {"pack many.png -o m.grp", "フルカラーの PNG: 色が多すぎます。"},
        {"pack many.bmp -o b.grp", "24 ビットの BMP: 色が多すぎます。"},
        {"pack alpha.png -o a.grp -f --background 123456", "不透明でない"},
        {"pack cut.bmp -o c.grp", "BMP が途中で切れています。"},
        {"pack damaged.png -o d.grp", "PNG が壊れています"},
    };
    for (const Case& c : kCases) {
        const cli::Run ja = cli::RunTesmoraInJapanese(dir.path(), c.args);
        EXPECT_TRUE(cli::Contains(ja.err, c.words)) << c.args << "\n" << ja.err;
        EXPECT_EQ(cli::EnglishWords(ja.err), "") << c.args << "\n" << ja.err;
        EXPECT_FALSE(cli::Contains(ja.err, ";")) << ja.err;
    }
}

}  // namespace
