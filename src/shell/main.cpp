// Entry point: opens the game, runs frames until it is over, closes it.
#include <cstdio>

#include "shell/game.h"

int main(void) {
    Game_Init();
    // Without a window there is nothing to play: a start that could not open
    // one ends at once, and says so instead of reporting success.
    const bool opened = IsWindowReady();
    if (!opened) std::fprintf(stderr, "lattice-uprising: no window could be opened; see the warning above\n");
    while (Game_Frame()) {
    }
    Game_Shutdown();
    return opened ? 0 : 1;
}
