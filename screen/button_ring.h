// A ring of push buttons: each gives a command and has a cell where the cursor stands
// while it has the focus. The ring draws the faces and the focus, finds the button under
// a click and plays its press; each screen keeps the focus and its own keys.
#pragma once

#include <cstddef>
#include <span>

#include "screen/input.h"
#include "screen/push_button.h"

struct RingButton {
    PushButton face;
    KeyCode command = 0;   // 0: none
    int cursorColumn = 0;  // on the face's row
    bool clickable = true;
};

// How long a press holds the pressed look, as each screen plays it.
struct PressTimes {
    int fromKeyMs = 0;       // a button chosen from the keyboard
    int mouseHoldMs = 0;     // a mouse press, before the wait for the release
    int afterReleaseMs = 0;  // after the release, before the normal look
};

struct ButtonRing {
    std::span<const RingButton> buttons;
    PressTimes times;

    int size() const { return static_cast<int>(buttons.size()); }
    const RingButton& operator[](int i) const { return buttons[static_cast<std::size_t>(i)]; }
};

// The focus step steps away from focus, round the ring.
int stepFocus(const ButtonRing& ring, int focus, int step);
// The button whose face holds the cell (a clickable one), or -1.
int buttonAt(const ButtonRing& ring, int column, int row);
void drawFaces(const ButtonRing& ring);  // normal look, pointer hidden meanwhile
// Blanks at both face ends of every button, the marks on the focused one and the cursor
// on its cursor cell; focused out of the ring: no marks, the cursor stays. The pointer
// is not touched.
void drawFocusRing(const ButtonRing& ring, int focused);
// Pressed look for the ring's key time, normal look.
void pressWithKey(const ButtonRing& ring, int index);
// Pressed look until the mouse lets go (with the ring's times); true when released on
// the face.
bool pressWithMouse(const ButtonRing& ring, int index);
