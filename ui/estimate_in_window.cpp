// The window's Estimate: what a run would send, read off the window's thread and shown in the
// interface language; nothing is sent or written, the memory included.
#include "batch/estimate.h"
#include "memory/memory_client.h"
#include "memory/translation_memory.h"
#include "translation_client/schedules.h"
#include "ui/run_engines.h"
#include "ui/srt_translator_app.h"

#include <QPushButton>
#include <exception>
#include <memory>

namespace ui {
namespace {

// The round trip a request is taken to cost, as the command line's estimate takes it.
constexpr std::chrono::milliseconds ROUND_TRIP{300};

// The table, then each unreadable file with why.
std::string estimate_text(const batch::CheckedRequest& checked, const session::RunSetup& run,
                          const batch::RunServices& services,
                          const std::optional<std::filesystem::path>& memory_file,
                          translation_client::EngineId engine, const std::string& language)
{
    const translation_client::ClientFactory factory = memory::counting_with_memory(
        run.services.translation.make_client, memory_file, engine, run.model, nullptr);
    std::vector<std::unique_ptr<translation_client::Client>> clients;
    for (const auto& target : checked.targets)
        clients.push_back(factory(checked.source_language, target.code));
    const batch::RunPlan plan = batch::plan_run(checked, {}, services.find_sources);
    const auto folders = batch::estimate_run(plan, [&](const std::vector<std::string>& texts) {
        std::size_t requests = 0;
        for (const auto& client : clients)
            requests += client ? client->requests_for(texts) : 0;
        return requests;
    });
    // Only the free service is paced between requests.
    const auto gap = engine == translation_client::EngineId::GoogleWeb
                         ? translation_client::schedules::REQUEST_GAP
                         : std::chrono::milliseconds(0);
    std::string out =
        batch::format_estimate(folders, ROUND_TRIP, gap, interface_texts::texts_for(language));
    for (const auto& folder : folders)
        for (const auto& [name, reason] : folder.unreadable_files)
            out += name + ": " + batch::unreadable_reason(reason, services.not_utf8_hint) + "\n";
    return out;
}

} // namespace

void SRTTranslatorApp::estimate()
{
    auto prepared = prepare_run();
    if (!prepared)
        return;
    prepared->choices.estimate = true;
    btn_estimate->setEnabled(false);
    const QPointer<SRTTranslatorApp> self(this);
    const auto engine = engine_id();
    run_in_background([self, prepared = std::move(*prepared), services = context_.run_services,
                       setup = setup_services(context_.engines), memory = context_.memory_file,
                       engine, language = utf8(current_lang)]() mutable {
        std::string text;
        bool ok = false;
        try {
            const session::RunSetup run =
                session::set_up_run(prepared.choices, setup, prepared.checked, services);
            if (run.ok()) {
                text = estimate_text(prepared.checked, run, services, memory, engine, language);
                ok = true;
            } else {
                text = setup_error_message(run.error, language);
            }
        } catch (const std::exception& e) {
            text = e.what();
        }
        post_to(self, [text = qs(text), ok](SRTTranslatorApp& w) {
            w.btn_estimate->setEnabled(true);
            const auto& t = interface_texts::texts_for(utf8(w.current_lang));
            if (!ok)
                w.context_.hooks.show_error(&w, QStringLiteral("Error"), text);
            else if (w.context_.hooks.show_table)
                w.context_.hooks.show_table(&w, qs(t.est_title), text);
            else
                w.context_.hooks.show_info(&w, qs(t.est_title), text);
        });
    });
}

} // namespace ui
