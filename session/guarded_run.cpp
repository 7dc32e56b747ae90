#include "session/guarded_run.h"

#include "interface_texts/texts.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace session {
namespace {

void run_unguarded(const batch::RunRequest& request, const batch::Catalogue& catalogue,
                   const batch::RunObserver& observer, batch::RunServices services,
                   const MemorySetup& setup)
{
    const batch::CheckedRequest checked = batch::check_request(request, catalogue);
    if (checked.problem != batch::RequestProblem::None) {
        const auto& t = interface_texts::texts_for(request.interface_language);
        throw std::runtime_error(std::string(checked.problem == batch::RequestProblem::NotAFolder
                                                 ? t.err_not_a_folder
                                                 : t.err_invalid_input));
    }

    std::shared_ptr<memory::TranslationMemory> remembered;
    if (setup.file) {
        std::string warning;
        remembered = memory::TranslationMemory::open(*setup.file, &warning);
        if (!warning.empty())
            observer.log_cb(warning);
        services.translation.make_client = memory::with_memory(
            services.translation.make_client, remembered, setup.mode, setup.engine, setup.model);
        if (services.translation.fallback) {
            auto remembering = std::make_shared<batch::Fallback>(*services.translation.fallback);
            remembering->make_client =
                memory::with_memory(remembering->make_client, remembered, setup.mode,
                                    setup.fallback_engine, setup.fallback_model);
            services.translation.fallback = std::move(remembering);
        }
    }
    const auto memory_lines = [&] {
        if (!remembered)
            return;
        if (const std::string warning = remembered->take_warning(); !warning.empty())
            observer.log_cb(warning);
        // What the run looked up, and what it added: after a stop, the texts looked up for the
        // file under way outnumber those it got translated.
        if (remembered->working())
            observer.log_cb(
                interface_texts::fill(
                    "Translation memory: {n} of {m} distinct texts came from memory; ",
                    static_cast<long long>(remembered->hits.load()),
                    static_cast<long long>(remembered->lookups.load())) +
                interface_texts::fill("{n} new {n|translation|translations} kept.",
                                      static_cast<long long>(remembered->stored.load())));
    };
    batch::RunObserver ending = observer;
    ending.on_success = [&] {
        memory_lines();
        observer.on_success();
    };
    ending.on_failure = [&](const std::string& error) {
        memory_lines();
        observer.on_failure(error);
    };
    if (observer.on_stopped)
        ending.on_stopped = [&] {
            memory_lines();
            observer.on_stopped();
        };

    const auto control = services.translation.control;
    std::optional<batch::RunPlan> plan;
    try {
        plan = batch::plan_run(checked, observer.plan_cb, services.find_sources,
                               [&control] { return control->stop_requested(); });
    } catch (const translation_client::Stopped&) {
        // Stopped during the walk: nothing was translated or written.
        observer.log_cb("\n\u23F9 Run stopped after 0 of 0 files.");
        if (ending.on_stopped)
            ending.on_stopped();
        else
            ending.on_failure(translation_client::Stopped().what());
        observer.on_finished();
        return;
    }
    batch::run_task(*plan, ending, services);
}

} // namespace

std::optional<std::string>
missing_engine_target(const translation_client::EngineConnection& connection,
                      translation_client::EngineId engine, const batch::CheckedRequest& checked)
{
    for (const auto& target : checked.targets) {
        if (!connection.code_for(target.code))
            return std::string(translation_client::engine_label(engine)) +
                   " does not translate into " + target.label + " (" + target.code + ")";
    }
    if (checked.source_language != "auto" && !connection.code_for(checked.source_language))
        return std::string(translation_client::engine_label(engine)) +
               " does not know the source language '" + checked.source_language + "'";
    return std::nullopt;
}

void run_request(const batch::RunRequest& request, const batch::Catalogue& catalogue,
                 const batch::RunObserver& observer, const batch::RunServices& services,
                 const MemorySetup& memory) noexcept
{
    // An ending that itself fails (no memory left to say it) leaves nothing more to try.
    try {
        try {
            run_unguarded(request, catalogue, observer, services, memory);
            return;
        } catch (const std::exception& e) {
            observer.on_failure(e.what());
        } catch (...) {
            observer.on_failure("unknown error");
        }
        observer.on_finished();
    } catch (...) {
    }
}

} // namespace session
