#pragma once

#include "engine/batch_run.h"
#include "engine/catalogue.h"
#include "memory/translation_memory.h"
#include "settings/settings.h"

#include <QString>
#include <functional>

class QWidget;

namespace ui {

// What the window asks of the outside world; tests replace the modal parts.
struct WindowHooks
{
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_info;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_error;
    // The chosen folder, or an empty text when the user cancels.
    std::function<QString(QWidget* parent, const QString& title)> choose_folder;
    // Starts the job on a background thread that nobody joins.
    std::function<void(std::function<void()> job)> launch_run;
};

// Modal message boxes, the platform's folder chooser and a detached thread.
[[nodiscard]] WindowHooks default_hooks();

// Everything the window is built from, fixed at start-up.
struct AppContext
{
    engine::Catalogue catalogue;
    bool client_available = false;
    settings::ConfigLocation config;
    engine::RunServices run_services;
    WindowHooks hooks;
    // The translation memory the services' clients consult (none: off), for the run's total,
    // and the warning of its opening, logged with the first run.
    std::shared_ptr<memory::TranslationMemory> memory{};
    std::string memory_warning{};
};

} // namespace ui
