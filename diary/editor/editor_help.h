// The editor's help window: two pages of keys over the middle of the page.
#pragma once

// Shows the window until Esc or a click on its "ESC"; does nothing without memory.
void showEditorHelp();
