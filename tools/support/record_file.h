// A match record as a file, for tools and their tests only: the game itself
// writes nothing. The layout is this build's own (a header with the counts,
// then the set-up, the orders, the unit ids and the hashes as they lie in
// memory); a file from another build is refused by its header.
#pragma once

#include "shell/match_engine.h"

// Writes the used part of `record` to `path`. False when the file could not
// be written.
bool RecordFile_Write(const char *path, const MatchRecord *record);

// Reads a record written by RecordFile_Write into `record`. False (and the
// record's counts zero) for a missing, short, foreign or oversized file.
bool RecordFile_Read(const char *path, MatchRecord *record);
