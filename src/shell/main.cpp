// Entry point: opens the game, runs frames until it is over, closes it.
int main(void) {
    return 0;
}
