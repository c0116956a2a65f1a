// Match records as files for tools.
#include "support/record_file.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char MAGIC[8] = {'L', 'U', 'R', 'E', 'C', '0', '0', '1'};

// The header is written and read as raw memory, so its layout, padding included, is this build's
// own. setupSize and orderSize let a reader refuse a file whose structs differ in size.
struct Header {
    char magic[8];
    uint32_t setupSize, orderSize;
    int32_t orderCount, idCount, hashCount;
    uint32_t ticks;
    uint32_t full;
};

}  // namespace

// Only the used part of each array is written. Success needs every write and the close to succeed.
bool RecordFile_Write(const char *path, const MatchRecord *r) {
    if (path == nullptr || r == nullptr) return false;
    FILE *f = fopen(path, "wb");
    if (f == nullptr) return false;
    Header h;
    memcpy(h.magic, MAGIC, sizeof MAGIC);
    h.setupSize = sizeof(MatchSetup);
    h.orderSize = sizeof(RecordedOrder);
    h.orderCount = r->orderCount;
    h.idCount = r->idCount;
    h.hashCount = r->hashCount;
    h.ticks = r->ticks;
    h.full = r->full ? 1u : 0u;
    // Sections go in a fixed order: header, set-up, orders, ids, hashes. RecordFile_Read reads
    // them back in exactly this order.
    bool ok = fwrite(&h, sizeof h, 1, f) == 1 && fwrite(&r->setup, sizeof r->setup, 1, f) == 1;
    ok = ok && fwrite(r->orders, sizeof(RecordedOrder), (size_t)r->orderCount, f) == (size_t)r->orderCount;
    ok = ok && fwrite(r->ids, sizeof(int32_t), (size_t)r->idCount, f) == (size_t)r->idCount;
    ok = ok && fwrite(r->hashes, sizeof(uint64_t), (size_t)r->hashCount, f) == (size_t)r->hashCount;
    return fclose(f) == 0 && ok;
}

bool RecordFile_Read(const char *path, MatchRecord *r) {
    if (path == nullptr || r == nullptr) return false;
    // Counts are zeroed first, so a failed read leaves the record empty even if some arrays were
    // partly filled.
    r->orderCount = r->idCount = r->hashCount = 0;
    r->ticks = 0;
    FILE *f = fopen(path, "rb");
    if (f == nullptr) return false;
    Header h;
    // The magic, both struct sizes and each count's range (0 to its MATCH_RECORD_MAX limit) are
    // checked before any array is read into.
    bool ok = fread(&h, sizeof h, 1, f) == 1 && memcmp(h.magic, MAGIC, sizeof MAGIC) == 0 &&
              h.setupSize == sizeof(MatchSetup) && h.orderSize == sizeof(RecordedOrder) && h.orderCount >= 0 &&
              h.orderCount <= MATCH_RECORD_MAX_ORDERS && h.idCount >= 0 && h.idCount <= MATCH_RECORD_MAX_IDS &&
              h.hashCount >= 0 && h.hashCount <= MATCH_RECORD_MAX_HASHES;
    ok = ok && fread(&r->setup, sizeof r->setup, 1, f) == 1;
    ok = ok && fread(r->orders, sizeof(RecordedOrder), (size_t)h.orderCount, f) == (size_t)h.orderCount;
    ok = ok && fread(r->ids, sizeof(int32_t), (size_t)h.idCount, f) == (size_t)h.idCount;
    ok = ok && fread(r->hashes, sizeof(uint64_t), (size_t)h.hashCount, f) == (size_t)h.hashCount;
    fclose(f);
    if (!ok) return false;
    // Every order's ids must lie within the id list.
    for (int i = 0; i < h.orderCount; i++) {
        const RecordedOrder &e = r->orders[i];
        // Each order's id range [firstId, firstId+unitCount) must fit inside the id list.
        // Subtracting instead of adding avoids unsigned overflow. Example: idCount 10, firstId 8,
        // unitCount 3 gives 10-8=2<3, so the file is refused.
        if (e.unitCount < 0 || e.unitCount > PLAYER_ORDER_MAX_UNITS || e.firstId > (uint32_t)h.idCount ||
            (uint32_t)h.idCount - e.firstId < (uint32_t)e.unitCount)
            return false;
    }
    // Counts are published only after every check passes.
    r->orderCount = h.orderCount;
    r->idCount = h.idCount;
    r->hashCount = h.hashCount;
    r->ticks = h.ticks;
    r->full = h.full != 0;
    return true;
}
