// The editor's pull-down menus File, Editore and Varie. Every item stands for a key.
#pragma once

#include "screen/input.h"

enum class EditorMenu { file, editore, varie };

// A KeyCode that no editor command handles: a menu closed without a choice.
inline constexpr KeyCode kNoCommand = 10000;

// Alt+F, Alt+E and Alt+V open their menu and give back the KeyCode of the chosen item
// (kNoCommand when none was chosen); every other KeyCode comes back unchanged.
KeyCode resolveMenuKey(KeyCode k);
// The key (Alt+F, Alt+E, Alt+V) of the menu-bar title under a column of row 1, or 0.
KeyCode menuTitleKeyAt(int column);
// What a menu gave: an item chosen, nothing (closed without a choice, or it could not
// open), or a move to the menu of Alt+F, Alt+E or Alt+V.
enum class MenuOutcome { chosen, closed, moved };
struct MenuResult {
    MenuOutcome outcome = MenuOutcome::closed;
    int item = 0;         // chosen: its number, from 1
    KeyCode menuKey = 0;  // moved: the key of the menu moved to
};
MenuResult runEditorMenu(EditorMenu menu);
