// The push buttons of the address-book screens: caption 7 on 4 on a blue surface, a
// press held until the button is released, counted only when released on the face.
#pragma once

#include <string_view>

#include "screen/click.h"
#include "screen/input.h"

struct FaceButton {
    std::string_view caption;
    int column;
    int row;
    KeyCode command;   // 0: none
    int cursorColumn;  // where the cursor stands when it has the focus
    bool clickable = true;
};

bool onFace(const FaceButton& button, int column, int row);
void drawFace(const FaceButton& button);  // normal look, pointer hidden meanwhile
// Pressed look, wait for the release (or a key), 100 ms, normal look; true when released
// on the face.
bool pressWithMouse(const FaceButton& button);
// Pressed look, 100 ms, normal look.
void pressWithKey(const FaceButton& button);
// Focus marks: blanks at both face ends of every button, then 0x10 and 0x11 on the focused
// one (7 on 4), and the cursor on its cursor cell.
void drawFocusMarks(const FaceButton* buttons, int count, int focused);
