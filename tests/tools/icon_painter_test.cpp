// The desktop icon the build paints: square RGBA PNGs of every size the
// package installs, cut to a rounded square (transparent corners, opaque
// rim) with the headquarters' glowing cyan core in the middle; and the
// tool's refusals of bad sizes and unwritable paths.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/play_script_run.h"

namespace {

struct Rgba {
    int r, g, b, a;
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Rgba At(int x, int y) const {
        const uint8_t *p = &rgba[((size_t)y * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

uint32_t Be32(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Reads the PNGs our writer makes: 8-bit RGBA, stored deflate blocks, every
// scanline unfiltered. Anything else fails the test with a reason.
bool ReadPng(const std::string &path, Image *img) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    static const uint8_t S_SIG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(S_SIG, S_SIG + 8, file.begin())) {
        ADD_FAILURE() << path << " is not a PNG";
        return false;
    }
    std::vector<uint8_t> z;
    for (size_t pos = 8; pos + 12 <= file.size();) {
        const uint32_t len = Be32(&file[pos]);
        const std::string type(file.begin() + (long)pos + 4, file.begin() + (long)pos + 8);
        const uint8_t *body = &file[pos + 8];
        if (pos + 12 + len > file.size()) break;
        if (type == "IHDR") {
            img->width = (int)Be32(body);
            img->height = (int)Be32(body + 4);
            if (body[8] != 8 || body[9] != 6) {
                ADD_FAILURE() << path << ": not 8-bit RGBA";
                return false;
            }
        } else if (type == "IDAT") {
            z.insert(z.end(), body, body + len);
        }
        pos += 12 + len;
    }
    std::vector<uint8_t> raw;
    for (size_t pos = 2; pos + 5 <= z.size();) {  // past the two zlib header bytes
        const uint8_t head = z[pos];
        if ((head & 6) != 0) {
            ADD_FAILURE() << path << ": compressed deflate blocks are not read here";
            return false;
        }
        const size_t n = z[pos + 1] | (size_t)z[pos + 2] << 8;
        raw.insert(raw.end(), z.begin() + (long)pos + 5, z.begin() + (long)(pos + 5 + n));
        pos += 5 + n;
        if (head & 1) break;
    }
    const size_t stride = (size_t)img->width * 4 + 1;
    if (img->width <= 0 || raw.size() != stride * img->height) {
        ADD_FAILURE() << path << ": " << raw.size() << " bytes of scanlines for " << img->width << " x "
                      << img->height;
        return false;
    }
    img->rgba.clear();
    for (int y = 0; y < img->height; ++y) {
        if (raw[y * stride] != 0) {
            ADD_FAILURE() << path << ": filtered scanline " << y;
            return false;
        }
        img->rgba.insert(img->rgba.end(), raw.begin() + (long)(y * stride + 1), raw.begin() + (long)((y + 1) * stride));
    }
    return true;
}

int RunIconPainter(const std::string &args) {
    const char *bin = getenv("LATTICE_BINARY_DIR");
    const std::string cmd = std::string(bin ? bin : ".") + "/icon_painter " + args + " 2>/dev/null";
    const int status = system(cmd.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool Exists(const std::string &path) { return std::ifstream(path).good(); }

TEST(IconPainter, PaintsTheCoreOnARoundedBoardAtEveryInstalledSize) {
    const std::string out = PlayScriptOutDir("icon_painter_sizes");
    const int sizes[] = {48, 128, 256};
    std::string args;
    for (int s : sizes) args += std::to_string(s) + " '" + out + "/" + std::to_string(s) + ".png' ";
    ASSERT_EQ(RunIconPainter(args), 0);

    for (int s : sizes) {
        SCOPED_TRACE("size " + std::to_string(s));
        Image img;
        ASSERT_TRUE(ReadPng(out + "/" + std::to_string(s) + ".png", &img));
        EXPECT_EQ(img.width, s);
        EXPECT_EQ(img.height, s);
        // Rounded corners: the very corner pixels are see-through.
        for (Rgba c : {img.At(0, 0), img.At(s - 1, 0), img.At(0, s - 1), img.At(s - 1, s - 1)})
            EXPECT_EQ(c.a, 0);
        // The middle of every edge is the opaque rim.
        for (Rgba e : {img.At(s / 2, 0), img.At(0, s / 2), img.At(s - 1, s / 2), img.At(s / 2, s - 1)})
            EXPECT_EQ(e.a, 255);
        // Inside the rim the board is opaque all over.
        int translucent = 0;
        for (int y = s / 8; y < s - s / 8; ++y)
            for (int x = s / 8; x < s - s / 8; ++x) translucent += img.At(x, y).a != 255;
        EXPECT_EQ(translucent, 0);
        // The core glows cyan in the centre (its hot white dot aside): the
        // mean of the central disc is bright, blue and green far above red.
        const int radius = s / 10;
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int y = s / 2 - radius; y <= s / 2 + radius; ++y)
            for (int x = s / 2 - radius; x <= s / 2 + radius; ++x) {
                if ((x - s / 2) * (x - s / 2) + (y - s / 2) * (y - s / 2) > radius * radius) continue;
                const Rgba p = img.At(x, y);
                r += p.r, g += p.g, b += p.b, ++n;
            }
        r /= n, g /= n, b /= n;
        EXPECT_GT(b, 180);
        EXPECT_GT(g, r + 60);
        EXPECT_GT(b, r + 60);
    }
}

TEST(IconPainter, RefusesBadSizesArgumentsAndPaths) {
    const std::string out = PlayScriptOutDir("icon_painter_refusals");
    struct Case {
        const char *what;
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"no arguments", "", 2},
        {"a size without a file", "48", 2},
        {"too small", "8 '" + out + "/small.png'", 2},
        {"too large", "4096 '" + out + "/large.png'", 2},
        {"not a number", "big '" + out + "/word.png'", 2},
        {"unwritable folder", "48 '" + out + "/missing/dir/icon.png'", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunIconPainter(c.args), c.status);
    }
    EXPECT_FALSE(Exists(out + "/small.png"));
    EXPECT_FALSE(Exists(out + "/large.png"));
    EXPECT_FALSE(Exists(out + "/word.png"));
}

}  // namespace
