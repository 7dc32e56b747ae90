// The command: its arguments checked, the engines connected, and the run.
#include "cli/batch_cli.h"

#include "batch/run_plan.h"
#include "cli/engine_choice.h"
#include "cli/estimate_command.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "files/file_io.h"
#include "interface_texts/texts.h"
#include "memory/memory_client.h"
#include "session/guarded_run.h"
#include "text/encodings.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/glossary.h"

#include <atomic>
#include <optional>

namespace cli {

int run_cli(const std::vector<std::string>& args, const CliContext& context)
{
    const interface_texts::UiTexts& english = interface_texts::texts_for("English");
    Arguments a;
    if (const auto error = parse(args, a)) {
        print_line(context.err, "velmoro-srt-batch: " + *error);
        print_line(context.err, std::string(TRY_HELP));
        return EXIT_BAD_INPUT;
    }
    if (a.help) {
        std::fputs(usage().c_str(), context.out);
        return EXIT_COMPLETED;
    }
    if (a.version) {
        print_line(context.out, std::string("velmoro-srt-batch ") + VELMORO_VERSION);
        return EXIT_COMPLETED;
    }
    if (a.store_key)
        return store_key_command(*a.store_key, stdin, context.out, context.err);
    if (a.forget_key)
        return forget_key_command(*a.forget_key, context.out, context.err);
    if (a.list_languages) {
        for (const auto& e : context.catalogue)
            print_line(context.out, e.label + "\t" + e.code + "\t" + e.suffix);
        return EXIT_COMPLETED;
    }
    if (!a.source_encoding.empty() && a.source_encoding != "auto" &&
        !text::is_known_encoding(a.source_encoding)) {
        print_line(context.err, "velmoro-srt-batch: unknown encoding '" + a.source_encoding +
                                    "' (see --help for the names, or auto)");
        return EXIT_BAD_INPUT;
    }
    if (a.folders.size() != 1) {
        print_line(context.err, a.folders.empty() ? "velmoro-srt-batch: FOLDER is missing"
                                                  : "velmoro-srt-batch: give one FOLDER only");
        print_line(context.err, std::string(TRY_HELP));
        return EXIT_BAD_INPUT;
    }

    // "vi,zh-CN,ja": the first is the run's target, the others come along.
    const std::vector<std::string> targets =
        a.target ? split_at_commas(*a.target) : std::vector<std::string>{};
    const batch::RunRequest request{
        .folder = a.folders.front(),
        .target = targets.empty() ? batch::default_target_label(context.catalogue).value_or("")
                                  : targets.front(),
        .options = a.options,
        .source_encoding = a.source_encoding,
        .wait_on_block = a.wait_on_block,
        .block_waits = a.block_waits,
        .bilingual = a.bilingual,
        .extra_targets = targets.size() > 1
                             ? std::vector<std::string>(targets.begin() + 1, targets.end())
                             : std::vector<std::string>{},
    };
    const batch::CheckedRequest checked = batch::check_request(request, context.catalogue);
    if (checked.problem == batch::RequestProblem::MissingFolder) {
        const std::string_view typed = text::trim_whitespace(request.folder);
        print_line(context.err,
                   typed.empty() ? "velmoro-srt-batch: FOLDER is empty"
                                 : "velmoro-srt-batch: no such folder: " + text::printable(typed));
        return EXIT_BAD_INPUT;
    }
    if (checked.problem == batch::RequestProblem::NotAFolder) {
        print_line(context.err,
                   "velmoro-srt-batch: not a folder: " + text::printable(checked.root));
        return EXIT_BAD_INPUT;
    }
    const std::optional<std::filesystem::path> memory_file =
        a.no_memory ? std::nullopt : context.memory_file;
    if (a.target && !checked.target_known) {
        print_line(context.err, "velmoro-srt-batch: unknown target language '" + request.target +
                                    "'; run 'velmoro-srt-batch --list-languages' to see the "
                                    "labels and codes");
        return EXIT_BAD_INPUT;
    }
    if (!checked.unknown_targets.empty()) {
        print_line(context.err, "velmoro-srt-batch: unknown target language '" +
                                    checked.unknown_targets.front() +
                                    "'; run 'velmoro-srt-batch --list-languages' to see the "
                                    "labels and codes");
        return EXIT_BAD_INPUT;
    }
    for (std::size_t i = 0; i < checked.targets.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (checked.targets[i].code == checked.targets[j].code) {
                print_line(context.err, "velmoro-srt-batch: the target '" +
                                            checked.targets[i].code + "' is given twice");
                return EXIT_BAD_INPUT;
            }
        }
    }
    if (a.glossary_file) {
        if (!translation_client::is_chat_engine(a.engine) &&
            !(a.on_block_engine && translation_client::is_chat_engine(*a.on_block_engine))) {
            print_line(context.err, "velmoro-srt-batch: --glossary is for the language models "
                                    "(--engine openai or ollama), not for " +
                                        std::string(translation_client::engine_label(a.engine)));
            return EXIT_BAD_INPUT;
        }
        try {
            a.chat.options.glossary = translation_client::parse_glossary(
                files::read_text_file(text::utf8_to_path(*a.glossary_file)));
        } catch (const std::exception& e) {
            print_line(context.err,
                       "velmoro-srt-batch: the glossary " + *a.glossary_file + ": " + e.what());
            return EXIT_BAD_INPUT;
        }
    }
    if (a.parallel != 0 && !translation_client::takes_parallel(a.engine) &&
        !(a.on_block_engine && translation_client::takes_parallel(*a.on_block_engine))) {
        print_line(context.err, "velmoro-srt-batch: --parallel is for every engine but "
                                "google-web; " +
                                    std::string(translation_client::engine_label(a.engine)) +
                                    " is asked one request at a time, which keeps it from "
                                    "blocking");
        return EXIT_BAD_INPUT;
    }
    // A keyed engine: its key found and checked, each target among its languages, before the
    // tree is walked; nothing is written when it refuses.
    batch::RunServices services = context.services;
    services.not_utf8_hint = "or read it with --source-encoding auto";
    std::optional<translation_client::EngineConnection> connection;
    std::string chosen_model;
    bool estimate_without_key = false;
    if (a.engine != translation_client::EngineId::GoogleWeb) {
        if (!context.client_available) {
            print_line(context.err, std::string(english.err_no_translator));
            return EXIT_BAD_INPUT;
        }
        ChosenEngine chosen = choose_engine(a.engine, a.engine_url, a.chat, a.parallel, a.estimate);
        if (a.verbose && !chosen.store_error.empty())
            print_line(context.err,
                       "velmoro-srt-batch: the key store: " + text::printable(chosen.store_error));
        if (!chosen.error.empty()) {
            print_line(context.err, "velmoro-srt-batch: " + chosen.error);
            return chosen.exit_code;
        }
        estimate_without_key = chosen.no_key;
        connection = std::move(chosen.connection);
        chosen_model = chosen.model;
        if (const auto missing = session::missing_engine_target(*connection, a.engine, checked)) {
            print_line(context.err, "velmoro-srt-batch: " + *missing);
            return EXIT_BAD_INPUT;
        }
        services.translation.make_client = connection->factory;
    }
    // The engine to go on with, checked as the run's own is.
    std::string fallback_model;
    std::function<std::string()> fallback_usage;
    if (a.on_block_engine) {
        if (*a.on_block_engine == a.engine) {
            print_line(context.err, "velmoro-srt-batch: --on-block names the run's own engine");
            return EXIT_BAD_INPUT;
        }
        batch::Fallback fallback;
        fallback.label = std::string(translation_client::engine_label(*a.on_block_engine));
        if (*a.on_block_engine == translation_client::EngineId::GoogleWeb) {
            fallback.make_client = context.services.translation.make_client;
        } else {
            // The fallback's server and model are its own; the glossary, the batch sizes and the
            // time limit are the run's.
            ChatChoice fallback_chat{std::nullopt, a.chat.options, a.chat.request_timeout};
            ChosenEngine other = choose_engine(*a.on_block_engine, std::nullopt, fallback_chat,
                                               a.parallel, a.estimate);
            if (!other.error.empty()) {
                print_line(context.err, "velmoro-srt-batch: --on-block: " + other.error);
                return other.exit_code;
            }
            if (const auto missing = session::missing_engine_target(*other.connection,
                                                                    *a.on_block_engine, checked)) {
                print_line(context.err, "velmoro-srt-batch: --on-block: " + *missing);
                return EXIT_BAD_INPUT;
            }
            fallback.make_client = other.connection->factory;
            fallback_usage = other.connection->usage_line;
            fallback_model = other.model;
            if (!other.model.empty())
                fallback.label += " (model " + other.model + ")";
        }
        services.translation.fallback = std::make_shared<batch::Fallback>(std::move(fallback));
    }
    if (a.estimate)
        return run_estimate(checked, a.refresh ? std::nullopt : memory_file, context, services,
                            connection, a.engine, chosen_model, a.chat.options, a.rtt_ms,
                            estimate_without_key);
    if (!context.client_available) {
        print_line(context.err, std::string(english.err_no_translator));
        return EXIT_BAD_INPUT;
    }

    std::FILE* out = context.out;
    batch::RunTally tally;
    ProgressLine progress(context.err, context.err_is_terminal, tally);
    const auto log = [&](const std::string& line) {
        if (services.translation.control->stop_requested())
            progress.stop_drawing();
        progress.clear();
        print_line(out, line);
        progress.redraw();
    };
    for (const auto& line : checked.header_lines)
        log(line);
    if (connection)
        log(connection->header_line);

    int exit_code = EXIT_COMPLETED;
    std::string failure;
    const batch::RunObserver observer{
        log,
        [&](long long current, long long total) {
            if (services.translation.control->stop_requested())
                progress.stop_drawing();
            progress.show(current, total);
        },
        [&](const std::string&) { exit_code = EXIT_NO_FILES; },
        [&] { exit_code = EXIT_COMPLETED; },
        [&](const std::string& error) {
            log("\n[" + std::string(english.err_msg) + "]: " + error);
            failure = error;
            exit_code = EXIT_RUN_FAILED;
        },
        [&] { progress.finish(); },
        [&](const batch::RunTally& now) { tally = now; },
        [&](long long found, bool walk_done) {
            if (walk_done)
                progress.finish_quietly();
            else
                progress.show_text(interface_texts::fill(english.lbl_planning, found));
        },
        [&] { exit_code = EXIT_STOPPED; },
        [&](const batch::WaitState& state) {
            // The log has a line per wait; a terminal also sees it count down.
            if (state.left.count() == 0)
                progress.finish_quietly();
            else
                progress.show_text(batch::wait_text(state, "English"));
        },
    };
    session::run_request(
        request, context.catalogue, observer, services,
        {memory_file, a.refresh ? memory::MemoryMode::WriteOnly : memory::MemoryMode::ReadWrite,
         a.engine, chosen_model, a.on_block_engine.value_or(a.engine), fallback_model});
    // What a language model read and wrote, as its server counted it.
    for (const auto* usage : {connection ? &connection->usage_line : nullptr, &fallback_usage}) {
        if (usage != nullptr && *usage) {
            if (const std::string line = (*usage)(); !line.empty())
                log(line);
        }
    }
    if (exit_code == EXIT_RUN_FAILED) {
        // Standard output may go to a file nobody reads; the reason is on standard error too.
        print_line(context.err,
                   "velmoro-srt-batch: " + std::string(english.err_msg) + " " + failure);
        return exit_code;
    }
    if (const std::string summary = batch::tally_summary(tally, "English"); !summary.empty())
        print_line(context.err, summary);
    if (exit_code != EXIT_COMPLETED)
        return exit_code;
    return tally.incomplete() ? EXIT_INCOMPLETE : EXIT_COMPLETED;
}

} // namespace cli
