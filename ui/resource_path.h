#pragma once

#include <QString>

namespace ui {

// `relative` joined to the program's resource folder: beside the executable, or the installed
// share/velmoro-batch-srt-translator; else the current working folder made absolute.
[[nodiscard]] QString resource_path(const QString& relative);

} // namespace ui
