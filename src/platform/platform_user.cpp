// The account's login name, read from the password database (never from
// the environment, which the game does not read).
#include "platform/platform_user.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>

bool Sys_GetLoginName(char *out, int size) {
    if (!out || size <= 1) return false;
    out[0] = '\0';
    const struct passwd *pw = getpwuid(geteuid());
    if (!pw || !pw->pw_name) return false;
    // Only printable ASCII: the name travels in fixed UTF-8 fields and is
    // drawn with any font.
    int n = 0;
    for (const char *p = pw->pw_name; *p && n < size - 1; p++)
        if (*p > 32 && *p < 127) out[n++] = *p;
    out[n] = '\0';
    return n > 0;
}
