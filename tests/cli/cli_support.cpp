#include "tests/cli/cli_support.h"

#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace cli {

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

Run RunTesmora(const std::string& dir, const std::string& args) {
    const std::string out = dir + "/.stdout", err = dir + "/.stderr";
    const std::string command = "cd '" + dir + "' && '" TESMORA_CLI "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    const int raw = std::system(command.c_str());
    Run r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

ScratchDir::ScratchDir() {
    char pattern[] = "/tmp/tesmora-cli-XXXXXX";
    path_ = mkdtemp(pattern);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const std::string& path) {
    const std::string s = Slurp(path);
    return Bytes(s.begin(), s.end());
}

bool ReadPalettedPng(const std::string& path, IndexedPicture* picture_ret) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
    png_colorp plte = nullptr;
    int count = 0;
    ok = ok && png_get_PLTE(png, info, &plte, &count) && count == 256;
    if (ok) {
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        png_bytepp rows = png_get_rows(png, info);
        picture_ret->width = w;
        picture_ret->height = h;
        picture_ret->palette.clear();
        for (int k = 0; k < 256; ++k) {
            picture_ret->palette.push_back(plte[k].red);
            picture_ret->palette.push_back(plte[k].green);
            picture_ret->palette.push_back(plte[k].blue);
        }
        picture_ret->pixels.clear();
        for (png_uint_32 y = 0; y < h; ++y) picture_ret->pixels.insert(picture_ret->pixels.end(), rows[y], rows[y] + w);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

}  // namespace cli
