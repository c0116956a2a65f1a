// Ticks and the game's random sequence. Sockets and font discovery live in
// their own files of this folder.
#include "platform/platform_sys.h"

#include <ctime>

uint32_t GetTickCount(void) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
    return (uint32_t)ms;  // wraps like the Windows tick counter
}

// The classic linear congruential generator with a 15-bit output, started
// from seed 1 as an unseeded C library would be. One state for the whole
// program: the simulation, the AI, the effects and the sound synthesis all
// draw from the same sequence.
static uint32_t s_randState = 1u;
static uint32_t s_presentRandState = 1u;

// x * 214013 + 2531011, bits 16..30: the classic 15-bit generator.
static int Next15(uint32_t *state) {
    *state = *state * 214013u + 2531011u;
    return (int)((*state >> 16) & 0x7FFFu);
}

int GameRand(void) { return Next15(&s_randState); }

void GameRand_Reset(void) { s_randState = 1u; }

void GameRand_Seed(uint32_t seed) { s_randState = seed; }

uint32_t GameRand_GetState(void) { return s_randState; }

int PresentRand(void) { return Next15(&s_presentRandState); }

void PresentRand_Reset(void) { s_presentRandState = 1u; }

uint32_t PresentRand_GetState(void) { return s_presentRandState; }

void PresentRand_SetState(uint32_t state) { s_presentRandState = state; }
