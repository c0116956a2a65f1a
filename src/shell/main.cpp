// Entry point: opens the game, runs frames until it is over, closes it.
#include "shell/game.h"

int main(void) {
    Game_Init();
    while (Game_Frame()) {
    }
    Game_Shutdown();
    return 0;
}
