// Test hook: reads the open window's real properties back from SDL.
#include "platform/platform_query.h"

#include <SDL.h>

#include <cstring>

// SDL numbers windows from 1; the game opens one, so the first id that
// answers is it. A few ids of slack cover a window reopened by a test.
static SDL_Window *FindWindow(void) {
    for (Uint32 id = 1; id <= 64; id++) {
        SDL_Window *w = SDL_GetWindowFromID(id);
        if (w) return w;
    }
    return nullptr;
}

bool Platform_QueryWindow(PlatformWindowInfo *info) {
    if (!info) return false;
    memset(info, 0, sizeof(*info));
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Window *w = FindWindow();
    if (!w) return false;
    const char *title = SDL_GetWindowTitle(w);
    if (title) {
        strncpy(info->title, title, sizeof(info->title) - 1);
        info->title[sizeof(info->title) - 1] = '\0';
    }
    SDL_GetWindowSize(w, &info->width, &info->height);
    SDL_GetWindowMinimumSize(w, &info->minWidth, &info->minHeight);
    const Uint32 flags = SDL_GetWindowFlags(w);
    info->resizable = (flags & SDL_WINDOW_RESIZABLE) != 0;
    info->shown = (flags & SDL_WINDOW_SHOWN) != 0 && (flags & SDL_WINDOW_HIDDEN) == 0;
    info->fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    return true;
}
