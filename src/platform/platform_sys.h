// Operating-system services the game needs beyond drawing and sound:
// millisecond ticks, the game's own 15-bit random sequence, the CJK font
// file, and non-blocking UDP/TCP sockets for LAN play.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// ---------------------------------------------------------------- ticks

// Milliseconds from a monotonic clock, wrapping at 2^32 like the tick
// counters LAN code compares with unsigned subtraction.
uint32_t GetTickCount(void);

// ---------------------------------------------------------------- frame cost

// Seconds the last EndDrawing worked before the frame limiter's wait: the
// last batch handed over, the present (where a GL driver does most of its
// drawing; with vsync also its wait for the refresh) and, in headless runs,
// the read-back. 0 before the first frame.
float Platform_GetPresentTime(void);

// What draws the window's pictures.
struct PlatformRenderInfo {
    char name[32];        // the renderer ("opengl", "software", ...), "" without a window
    bool softwareRaster;  // pixels are made on the CPU (software renderer or a software GL)
    int msaaSamples;      // samples per pixel of a multisampled window, 0 without
    bool vsync;           // the present waits for the display's refresh
};

// Fills `info` for the open window; false (and `info` cleared) when no
// window is open, false for a null `info`.
bool Platform_GetRenderInfo(PlatformRenderInfo *info);

// Opaque drawing. Between Platform_BeginOpaque and Platform_EndOpaque the
// caller vouches that everything it draws is opaque (every texel it samples
// and every colour and tint at alpha 255); it is then written without
// blending: the very pixels blending would give, for less work where a
// software rasteriser makes them. Begin inside Begin and End without Begin
// do nothing; a frame starts blended. SDL's software renderer always blends.
void Platform_BeginOpaque(void);
void Platform_EndOpaque(void);

// ---------------------------------------------------------------- random

constexpr int GAME_RAND_MAX = 32767;

// The simulation's 15-bit sequence (0..32767): the world, its combat and the
// computer opponent draw from it and nothing else does, so a match's course
// depends only on its inputs and never on how many frames were drawn or
// which sounds were made. Unseeded it starts from state 1, so every run
// draws the same numbers in the same order.
int GameRand(void);
// Restarts the sequence from its initial state (tests and tools only).
void GameRand_Reset(void);
// Restarts it from `seed` (a LAN match seeds every machine alike).
void GameRand_Seed(uint32_t seed);
// The sequence's state now: seeding with it later draws the same numbers
// again from here (a match record keeps it).
uint32_t GameRand_GetState(void);

// The presentation's own sequence, same generator and range: effects
// scatter, sound synthesis and any other look or sound variation draw here,
// never from GameRand.
int PresentRand(void);
void PresentRand_Reset(void);
// The presentation sequence's state, to set aside and put back: work done a
// piece at a time between other users (the music loop) draws its own run of
// numbers, the same as if it had been done at once.
uint32_t PresentRand_GetState(void);
void PresentRand_SetState(uint32_t state);

// ---------------------------------------------------------------- CJK font

// Finds a font file with Chinese glyphs: the two Windows paths first, then
// fontconfig, accepting only a file that really has a glyph for U+4E2D.
// Writes the path into `out` (cut to outSize - 1) and returns true, or
// returns false with `out` set to "".
bool Platform_FindCJKFont(char *out, int outSize);

// A font over exactly `codepoints` (sorted or not) whose glyphs are
// rasterised on first use: drawing or measuring a text prepares the glyphs
// it needs first, so the first picture of a glyph is already the finished
// one, the same pixels LoadFontEx gives. The atlas is sized for
// `expectedGlyphs` glyphs and grows when more are prepared. The font file
// stays open until UnloadFont. Texture id 0 on failure (no window, no file,
// not a font). Needs an open window for every later use.
Font Platform_LoadFontLazy(const char *fileName, int fontSize, const int *codepoints, int codepointCount,
                           int expectedGlyphs);
// Prepares up to `maxGlyphs` not yet prepared glyphs of a lazily loaded
// font, in code point order, and returns how many remain. 0 for any other
// font.
int Platform_PrepareFontGlyphs(Font font, int maxGlyphs);

// ---------------------------------------------------------------- sockets
// Thin non-blocking wrappers over BSD sockets. Handles are plain ints;
// NET_INVALID_SOCKET marks "none". Addresses are IPv4 in host byte order.

constexpr int NET_INVALID_SOCKET = -1;

bool Net_Init(void);      // nothing to do on POSIX, kept for symmetry
void Net_Shutdown(void);

// UDP socket bound to `port` on all interfaces (0 = any port), non-blocking,
// with SO_REUSEADDR and, when `broadcast`, SO_BROADCAST.
int Net_UdpOpen(uint16_t port, bool broadcast);
// Sends a datagram; returns bytes sent or -1.
int Net_UdpSendTo(int sock, const void *data, int len, uint32_t addr, uint16_t port);
// Receives one datagram if any: returns the number of bytes stored (at most
// cap), 0 when nothing is waiting, -1 on error. A datagram longer than cap is
// cut to cap and its rest is lost; `truncated` then reads true (false for
// every other result), so a reader of fixed-size packets can drop it instead
// of parsing a piece. `fromAddr`, `fromPort` and `truncated` may be null.
int Net_UdpRecvFrom(int sock, void *buf, int cap, uint32_t *fromAddr, uint16_t *fromPort, bool *truncated = nullptr);

// TCP listening socket on `port`, non-blocking, SO_REUSEADDR.
int Net_TcpListen(uint16_t port, int backlog);
// Accepts one pending connection (non-blocking) or returns NET_INVALID_SOCKET.
int Net_TcpAccept(int listenSock, uint32_t *peerAddr);
// Starts a non-blocking connect; returns the socket or NET_INVALID_SOCKET.
int Net_TcpConnectStart(uint32_t addr, uint16_t port);
// Polls a pending connect: 1 connected, 0 still pending, -1 failed.
int Net_TcpConnectPoll(int sock);
// Non-blocking send: bytes sent (possibly fewer than len), 0 when it would
// block, -1 when the connection is broken.
int Net_TcpSend(int sock, const void *data, int len);
// Non-blocking receive: bytes read, 0 when nothing is waiting, -1 when the
// peer closed or the connection broke.
int Net_TcpRecv(int sock, void *buf, int cap);
void Net_Close(int sock);
// Ends the sending half (the peer reads the end of the stream after what
// was sent); receiving stays open.
void Net_TcpShutdownSend(int sock);
// The system error code of the last socket call that failed (0 when none),
// for messages that name it.
int Net_GetLastError(void);

// Parses dotted-quad "a.b.c.d" into host byte order; false on anything else.
bool Net_ParseIPv4(const char *text, uint32_t *addr);
// Formats host-order `addr` as dotted quad into `out` (at least 16 bytes).
void Net_FormatIPv4(uint32_t addr, char *out, int outSize);
// The first non-loopback IPv4 address of this machine, or 127.0.0.1.
uint32_t Net_LocalAddress(void);
// True when `addr` is one of this machine's own IPv4 addresses (any
// interface that is up, loopback included).
bool Net_IsLocalAddress(uint32_t addr);
// The broadcast addresses of this machine's networks: one per IPv4
// interface that is up and not loopback (its own broadcast address, or
// its address with every host bit set), each once, at most `max`. A LAN
// without a router has no default route, so 255.255.255.255 goes nowhere
// there; these reach it. Returns how many were written.
int Net_BroadcastAddresses(uint32_t *out, int max);
