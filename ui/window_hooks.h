#pragma once

#include "batch/batch_run.h"
#include "batch/catalogue.h"
#include "secrets/keys.h"
#include "settings/settings.h"
#include "translation_client/connect/engine_connect.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace ui {

// What the window asks of the outside world; tests replace the modal parts.
struct WindowHooks
{
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_info;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_error;
    // A run that completed with something left undone.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_warning{};
    // The chosen folder, or an empty text when the user cancels.
    std::function<QString(QWidget* parent, const QString& title)> choose_folder;
    // A file to open (the glossary), or an empty text when the user cancels.
    std::function<QString(QWidget* parent, const QString& title)> choose_file{};
    // A table of text (the estimate), in a fixed-width face; none: show_info.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_table{};
    // Opens a page (the run's report) in the system's browser.
    std::function<void(const std::filesystem::path& page)> open_page{};
};

// Modal message boxes and the platform's folder chooser.
[[nodiscard]] WindowHooks default_hooks();

// The keyed engines as the window reaches them; tests replace them all.
struct EngineServices
{
    // Checks the key with the engine's language list; throws with a message naming no key, or
    // Stopped once `control` is stopped.
    std::function<translation_client::EngineConnection(
        const translation_client::EngineChoice&,
        const std::shared_ptr<translation_client::RunControl>& control)>
        connect;
    std::function<secrets::KeyLookup(translation_client::EngineId)> find_key;
    // Throws with the store's reason when no store is reachable.
    std::function<void(translation_client::EngineId, const std::string& key)> store_key;
    std::function<bool(translation_client::EngineId)> forget_key; // false: there was none
    std::string store_name;                                       // for the window's messages
    // A server address with a user and password in it, kept in the credential store rather than
    // in config.json (one an engine; an empty text forgets it), and the one kept.
    std::function<void(translation_client::EngineId, const std::string& url)> keep_server_login{};
    std::function<std::optional<std::string>(translation_client::EngineId)> find_server_login{};
    // A language model's server: the names of its models, read with the choice's key; throws as
    // connect does.
    std::function<std::vector<std::string>(
        const translation_client::EngineChoice&,
        const std::shared_ptr<translation_client::RunControl>& control)>
        list_models{};
};

// Everything the window is built from, fixed at start-up.
struct AppContext
{
    batch::Catalogue catalogue;
    bool client_available = false;
    settings::ConfigLocation config;
    batch::RunServices run_services;
    WindowHooks hooks;
    // The translation memory's file (none: off), opened by each run on its own thread.
    std::optional<std::filesystem::path> memory_file{};
    EngineServices engines{};
};

} // namespace ui
