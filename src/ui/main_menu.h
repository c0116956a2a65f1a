// The menu record (g_menu), shared by the menus and the shell.
//
// So far this holds the one setting match set-up reads, the campaign
// difficulty; the title screen, pause panel, console and lobby, with the
// rest of the record, their update and drawing, join with the menu module.
#pragma once

#include <cstdint>

struct MainMenu {
    int32_t difficulty;  // 0 standard "标准演训", 1 hardcore "硬核推演"
};

extern MainMenu g_menu;
