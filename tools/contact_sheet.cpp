// contact_sheet: paints every unit and building picture of the sprite sheet
// for the five palette rows on the CPU (no window needed) and writes them,
// enlarged with nearest-neighbour, into one PNG for visual review.
//
// usage: contact_sheet [out.png] [scale]      (defaults: contact_sheet.png 3)
//
// Each palette row (factions 1, 2, 3, 4, neutral) is one band: unit
// chassis, unit turrets, building bases, building turrets; the two props
// close the last band. Transparent pixels show a dark checkerboard so the
// outline and the translucent glass read as they would over the ground.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/canvas.h"
#include "render/sprite_sheet.h"

namespace {

constexpr int GAP = 6;  // pixels between pictures, before scaling

// Packed RGB with rows top to bottom and no padding, so pixel (x, y) starts at byte (y * width +
// x) * 3; Blit, the checkerboard fill and WritePng all index it this way.
struct Sheet {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel
};

// ---------------------------------------------------------------- PNG writer
// Stored (uncompressed) deflate blocks: larger files, no compression library.

uint32_t Crc32(const uint8_t *data, size_t len, uint32_t crc = 0) {
    // The CRC table is built on the first call only and kept in these statics for every later
    // call.
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    // Inverting on entry and on exit lets a result be passed back in as crc to carry the checksum
    // on over more bytes.
    crc = ~crc;
    for (size_t i = 0; i < len; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutU32(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back((uint8_t)(v >> 24));
    out.push_back((uint8_t)(v >> 16));
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}

void PutChunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &body) {
    PutU32(out, (uint32_t)body.size());
    // The PNG chunk CRC covers the four type bytes and the body but not the length, so both are
    // joined into one buffer before the checksum is taken.
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutU32(out, Crc32(typed.data(), typed.size()));
}

bool WritePng(const char *path, const Sheet &sheet) {
    // Raw scanlines, each led by filter byte 0.
    std::vector<uint8_t> raw;
    // Each row holds one filter byte plus three bytes per pixel; a width of 100 gives 301 bytes
    // per row.
    raw.reserve((size_t)sheet.height * (sheet.width * 3 + 1));
    for (int y = 0; y < sheet.height; ++y) {
        raw.push_back(0);
        const uint8_t *row = &sheet.rgb[(size_t)y * sheet.width * 3];
        raw.insert(raw.end(), row, row + (size_t)sheet.width * 3);
    }
    // This is the zlib header for deflate with a 32K window and no preset dictionary; 0x7801 is
    // 30721, which is 31 * 991, as the header check requires.
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    // The do-while emits at least one block even when raw is empty. Each stored block holds at
    // most 65535 bytes, with LEN and its ones' complement NLEN written little-endian. For 100000
    // raw bytes this gives blocks of 65535 and 34465 bytes, and only the second is marked final.
    do {
        const size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back((uint8_t)n);
        z.push_back((uint8_t)(n >> 8));
        z.push_back((uint8_t)~n);
        z.push_back((uint8_t)(~n >> 8));
        z.insert(z.end(), raw.begin() + (long)pos, raw.begin() + (long)(pos + n));
        pos += n;
    } while (pos < raw.size());
    // The Adler-32 of the uncompressed scanlines closes the zlib stream, written big-endian.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    PutU32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutU32(ihdr, (uint32_t)sheet.width);
    PutU32(ihdr, (uint32_t)sheet.height);
    // The fields are bit depth 8, colour type 2 (truecolour), compression 0, filter 0 and
    // interlace 0.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});

    FILE *f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // The fclose result is checked too, so a failed final flush also reports failure.
    return std::fclose(f) == 0 && ok;
}

// ---------------------------------------------------------------- layout

struct Item {
    int layer, type;
};

// The pictures of one band, in reading order.
std::vector<Item> BandItems(bool withProps) {
    // Candidates are gathered in reading order and then filtered, keeping only those that
    // SpriteSheet_GetPaintSize accepts. main calls this function twice per band, once to measure
    // and once to paint, and relies on getting the same list both times.
    std::vector<Item> items;
    for (int t = 0; t < UNIT_TYPE_COUNT; ++t) items.push_back({SPRITE_UNIT_CHASSIS, t});
    for (int t = 0; t < UNIT_TYPE_COUNT; ++t) items.push_back({SPRITE_UNIT_TURRET, t});
    for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) items.push_back({SPRITE_BUILDING_BASE, t});
    for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) items.push_back({SPRITE_BUILDING_TURRET, t});
    if (withProps)
        for (int t = 0; t < BUILDING_TYPE_COUNT; ++t) items.push_back({SPRITE_BUILDING_PROP, t});
    std::vector<Item> painted;
    for (const Item &it : items)
        if (SpriteSheet_GetPaintSize(it.layer, it.type, nullptr, nullptr)) painted.push_back(it);
    return painted;
}

// Each source pixel becomes a scale x scale block. Nothing is bounds-checked, so the caller must
// place the enlarged canvas entirely inside the sheet.
void Blit(Sheet &sheet, const Canvas &c, int ox, int oy, int scale) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const Color p = c.pixels[y * c.width + x];
            for (int sy = 0; sy < scale; ++sy)
                for (int sx = 0; sx < scale; ++sx) {
                    const int px = ox + x * scale + sx, py = oy + y * scale + sy;
                    uint8_t *d = &sheet.rgb[((size_t)py * sheet.width + px) * 3];
                    // Source over the checkerboard already in the sheet.
                    d[0] = (uint8_t)((p.r * p.a + d[0] * (255 - p.a)) / 255);
                    d[1] = (uint8_t)((p.g * p.a + d[1] * (255 - p.a)) / 255);
                    d[2] = (uint8_t)((p.b * p.a + d[2] * (255 - p.a)) / 255);
                }
        }
}

}  // namespace

int main(int argc, char **argv) {
    const char *out = argc > 1 ? argv[1] : "contact_sheet.png";
    int scale = argc > 2 ? std::atoi(argv[2]) : 3;
    // A non-numeric argument makes atoi return 0, which also falls back to 3.
    if (scale < 1 || scale > 16) scale = 3;

    // Palette row r is painted with factions[r], so the last band uses faction 0.
    const int factions[SPRITE_PALETTE_ROWS] = {1, 2, 3, 4, 0};
    int bandHeight[SPRITE_PALETTE_ROWS] = {};
    Sheet sheet;
    for (int r = 0; r < SPRITE_PALETTE_ROWS; ++r) {
        // In this measuring pass, a band's width starts with the left gap and each picture adds
        // its width plus a trailing gap. The band's height is its tallest picture plus a gap above
        // and below, and the sheet is as wide as its widest band.
        int w = GAP, h = 0;
        for (const Item &it : BandItems(r == SPRITE_PALETTE_ROWS - 1)) {
            int iw = 0, ih = 0;
            SpriteSheet_GetPaintSize(it.layer, it.type, &iw, &ih);
            w += iw + GAP;
            h = ih > h ? ih : h;
        }
        bandHeight[r] = h + 2 * GAP;
        sheet.width = w > sheet.width ? w : sheet.width;
        sheet.height += bandHeight[r];
    }
    sheet.width *= scale;
    sheet.height *= scale;
    sheet.rgb.resize((size_t)sheet.width * sheet.height * 3);
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) {
            // The squares are 4 unscaled pixels wide, so they stay aligned with the enlarged
            // pictures at any scale.
            const bool dark = ((x / (4 * scale)) + (y / (4 * scale))) % 2 == 0;
            uint8_t *d = &sheet.rgb[((size_t)y * sheet.width + x) * 3];
            d[0] = dark ? 30 : 42;
            d[1] = dark ? 34 : 48;
            d[2] = dark ? 40 : 56;
        }

    std::vector<Color> pixels;
    int oy = 0;
    for (int r = 0; r < SPRITE_PALETTE_ROWS; ++r) {
        int ox = GAP;
        for (const Item &it : BandItems(r == SPRITE_PALETTE_ROWS - 1)) {
            int iw = 0, ih = 0;
            SpriteSheet_GetPaintSize(it.layer, it.type, &iw, &ih);
            // The reused buffer is cleared to fully transparent before each paint, so nothing from
            // the previous picture remains in it.
            pixels.assign((size_t)iw * ih, Color{0, 0, 0, 0});
            Canvas c{iw, ih, pixels.data()};
            SpriteSheet_Paint(it.layer, it.type, factions[r], &c);
            // Offsets are kept in unscaled pixels and multiplied only here, with each picture
            // starting one GAP below its band's top.
            Blit(sheet, c, ox * scale, (oy + GAP) * scale, scale);
            ox += iw + GAP;
        }
        oy += bandHeight[r];
    }
    if (!WritePng(out, sheet)) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %d x %d\n", out, sheet.width, sheet.height);
    return 0;
}
