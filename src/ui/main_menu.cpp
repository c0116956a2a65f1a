// The menu record. Its screens join with the menu module.
#include "ui/main_menu.h"

MainMenu g_menu = {};
