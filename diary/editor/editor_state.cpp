/*
 * Defines the single editor state that the page commands share.
 */
#include "diary/editor/editor_state.h"

EditorState editor;
