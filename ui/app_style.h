#pragma once

namespace ui {

// The application-wide look: Fusion drawn in the window's dark colours, so message boxes and
// dialogs match the window, and the window's font as the default.
void apply_app_style();

} // namespace ui
