// Who is at the machine: the one fact about the account the game shows (as
// the default name in the LAN lobby).
#pragma once

// The login name of the account the game runs under, kept to printable
// ASCII without spaces at the ends and cut to size - 1 bytes. False (and
// `out` empty) when the system knows none, the name has nothing printable,
// or `out` is null or size <= 1.
bool Sys_GetLoginName(char *out, int size);
