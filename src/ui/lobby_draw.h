// The LAN lobby's picture: the room list, the room with its seats, the
// chat, the player's name and the direct-connect dialog. Draws only, from
// the lobby's layout, its view of the LAN module and its record; `time`
// (seconds, any clock) blinks the caret and pulses the glows.
#pragma once

#include "platform/platform.h"
#include "ui/lobby_layout.h"
#include "ui/lobby_state.h"

void LobbyDraw_Draw(const LobbyState *lobby, float time, Vector2 mouse, const LobbyLayout *l, const LobbyView *view,
                    int screenWidth, int screenHeight);

// A seat's faction chip: "蓝方", "红方", "绿方" or "黄方" for 1..4 in their
// colours; any other value is the neutral side, "中立" in steel.
const char *LobbyDraw_FactionLabel(int faction, Color *colour);
// "32x32 小型", "48x48 标准", "64x64 大型" for 0..2; others read as 48.
const char *LobbyDraw_MapLabel(int mapSize);
// The spawn corner of seat 0..3 ("西北基地 [NW]" ...); others "".
const char *LobbyDraw_CornerLabel(int seat);
