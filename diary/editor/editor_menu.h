// The editor's pull-down menus File, Editore and Varie. Every item stands for a key.
#pragma once

#include "screen/input.h"

enum class EditorMenu { file, editore, varie };

// A KeyCode that no editor command handles: a menu closed without a choice.
inline constexpr KeyCode kNoCommand = 10000;

// Alt+F, Alt+E and Alt+V open their menu and give back the KeyCode of the chosen item
// (kNoCommand when none was chosen); every other KeyCode comes back unchanged.
KeyCode resolveMenuKey(KeyCode k);
// The number of the chosen item (from 1), -1 when closed without a choice or when it could
// not open, or Alt+F / Alt+E / Alt+V to move to that menu.
int runEditorMenu(EditorMenu menu);
