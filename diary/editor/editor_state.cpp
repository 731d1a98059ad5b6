#include "diary/editor/editor_state.h"

EditorVisit editorVisit;
EditorRunState editorRun;
