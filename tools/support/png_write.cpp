// Minimal PNG writer for the tools: RGBA8, one IDAT of stored
// (uncompressed) deflate blocks. Screenshots are large but exact and need
// no compression library.
#include "support/png_write.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {


// Standard CRC-32, which every PNG chunk needs. The table is built on the first call. Passing an
// earlier result as crc continues the checksum over another buffer.
uint32_t Crc32(const unsigned char *data, size_t n, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool built = false;
    if (!built) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        built = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBE32(std::vector<unsigned char> &v, uint32_t x) {
    v.push_back((unsigned char)(x >> 24));
    v.push_back((unsigned char)(x >> 16));
    v.push_back((unsigned char)(x >> 8));
    v.push_back((unsigned char)x);
}

// A chunk is the length, the four-byte type, the body and a CRC. The CRC covers the type and body
// but not the length, which is why it starts at out.data()+4.
void Chunk(FILE *f, const char *type, const std::vector<unsigned char> &body) {
    std::vector<unsigned char> out;
    PutBE32(out, (uint32_t)body.size());
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBE32(out, Crc32(out.data() + 4, out.size() - 4));
    fwrite(out.data(), 1, out.size(), f);
}

}  // namespace

bool WritePng(const char *path, const unsigned char *rgba, int w, int h) {
    FILE *f = fopen(path, "wb");
    if (!f) return false;
    static const unsigned char SIG[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    fwrite(SIG, 1, 8, f);
    std::vector<unsigned char> ihdr;
    PutBE32(ihdr, (uint32_t)w);
    PutBE32(ihdr, (uint32_t)h);
    // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace methods all 0.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    Chunk(f, "IHDR", ihdr);

    // Raw scanlines, each with filter byte 0.
    std::vector<unsigned char> raw;
    // Each row is w*4 pixel bytes plus one leading filter byte. A 2x1 image gives 9 raw bytes.
    raw.reserve((size_t)h * (size_t)(w * 4 + 1));
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba + (size_t)y * w * 4, rgba + (size_t)(y + 1) * w * 4);
    }
    // A two-byte zlib stream header, since PNG image data is a zlib stream.
    std::vector<unsigned char> z = {0x78, 0x01};
    // Adler-32 over the uncompressed bytes, which zlib requires as the stream trailer. a starts at
    // 1 and b at 0.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521u;
        b = (b + a) % 65521u;
    }
    // A stored block holds at most 65535 bytes. Its first byte is 1 only on the last block,
    // followed by LEN and its ones' complement NLEN, little-endian. Example: 70000 raw bytes
    // become a 65535-byte block, then a final 4465-byte block.
    for (size_t pos = 0; pos < raw.size();) {
        const size_t len = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        const bool last = pos + len == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back((unsigned char)(len & 0xFF));
        z.push_back((unsigned char)(len >> 8));
        z.push_back((unsigned char)(~len & 0xFF));
        z.push_back((unsigned char)((~len >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + (long)pos, raw.begin() + (long)(pos + len));
        pos += len;
    }
    // The trailer is big-endian, with b in the high half.
    PutBE32(z, (b << 16) | a);
    Chunk(f, "IDAT", z);
    Chunk(f, "IEND", {});
    return fclose(f) == 0;
}

