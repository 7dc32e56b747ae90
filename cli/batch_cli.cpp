// The command: its arguments checked, the engines connected, and the run.
#include "cli/batch_cli.h"

#include "batch/run_plan.h"
#include "cli/check_command.h"
#include "cli/engine_choice.h"
#include "cli/estimate_command.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "interface_texts/texts.h"
#include "memory/memory_client.h"
#include "session/guarded_run.h"
#include "session/run_setup.h"
#include "text/encodings.h"
#include "text/unicode.h"
#include "text/utf8.h"

#include <atomic>
#include <optional>

namespace cli {

namespace {

using translation_client::EngineId;

// What is answered without a run: the help, the version, the keys, the language list.
std::optional<int> answer_at_once(const Arguments& a, const CliContext& context)
{
    // The first request that matches wins, so --help with --version prints only the usage. A value
    // is the exit code run_cli returns at once; nullopt lets it go on to the folder and the
    // engines.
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
    return std::nullopt;
}

// True when the run's engine or its --on-block fallback passes the test, so an option that only
// the fallback can use is still accepted.
bool either_engine(const Arguments& a, bool (*test)(EngineId))
{
    return test(a.engine) || (a.on_block_engine && test(*a.on_block_engine));
}

// Options that do not fit together or with the run's engines; a usage error's line.
std::optional<std::string> option_problem(const Arguments& a)
{
    // The ending is tested before anything is walked or sent, so a report that has no form is
    // refused now and not after a long run.
    if (a.report_file && !quality::report_form(text::utf8_to_path(*a.report_file)))
        return "--report needs a file ending in .html, .json or .tsv, not '" + *a.report_file + "'";
    if (a.check_only && a.estimate)
        return "--check-only and --estimate each read the tree on their own: give one";
    // A check looks for the glossary's terms whatever engine made the outputs.
    if (a.glossary_file && !a.check_only && !either_engine(a, translation_client::is_chat_engine))
        return "--glossary is for the language models (--engine openai or ollama), not for " +
               std::string(translation_client::engine_label(a.engine));
    // Zero goes through for every engine; a number is refused only when neither the engine nor the
    // fallback takes it.
    if (a.parallel != 0 && !either_engine(a, translation_client::takes_parallel))
        return "--parallel is for every engine but google-web; " +
               std::string(translation_client::engine_label(a.engine)) +
               " is asked one request at a time, which keeps it from blocking";
    if (a.on_block_engine && *a.on_block_engine == a.engine)
        return "--on-block names the run's own engine";
    return std::nullopt;
}

// The source language as the engine knows it: its code, "auto", or as typed when unknown.
std::string source_code(const std::string& typed, const batch::Catalogue& catalogue)
{
    // Compared in lower case, so "AUTO" also becomes the exact "auto" that request_problem looks
    // for.
    if (text::to_lower_full(typed) == "auto")
        return "auto";
    // A language that is not found is kept as typed, so that request_problem can quote it in its
    // message.
    const batch::TargetLanguage* found = batch::find_target(catalogue, typed);
    return found != nullptr ? found->code : typed;
}

// Needs at least one folder, as front() on an empty vector is undefined; run_cli has already
// insisted on exactly one.
batch::RunRequest request_of(const Arguments& a, const batch::Catalogue& catalogue)
{
    // "vi,zh-CN,ja": the first is the run's target, the others come along.
    const std::vector<std::string> targets =
        a.target ? split_at_commas(*a.target) : std::vector<std::string>{};
    // With no target given, the catalogue's default label is used, or an empty string if it has
    // none. A single target such as "vi" leaves extra_targets empty.
    return batch::RunRequest{
        .folder = a.folders.front(),
        .target =
            targets.empty() ? batch::default_target_label(catalogue).value_or("") : targets.front(),
        .options = a.options,
        .source_encoding = a.source_encoding,
        .wait_on_block = a.wait_on_block,
        .block_waits = a.block_waits,
        .bilingual = a.bilingual,
        .extra_targets = targets.size() > 1
                             ? std::vector<std::string>(targets.begin() + 1, targets.end())
                             : std::vector<std::string>{},
        .name_style = a.name_style,
        .output_dir = a.output_dir.value_or(""),
        .source_language = source_code(a.source, catalogue),
        .keep_lines = a.keep_lines,
    };
}

std::string unknown_target(const std::string& target, const batch::Catalogue& catalogue)
{
    if (const std::string near = batch::nearest_targets(catalogue, target); !near.empty())
        return "unknown target language '" + target + "': did you mean " + near + "?";
    return "unknown target language '" + target +
           "'; run 'velmoro-srt-batch --list-languages' to see the labels and codes";
}

// Why the folder or the targets cannot be used.
std::optional<std::string> request_problem(const batch::RunRequest& request,
                                           const batch::CheckedRequest& checked,
                                           const batch::Catalogue& catalogue, bool target_given)
{
    // Folder problems come before language problems, and only the first one found is reported. The
    // trimmed text only picks the message: a name of nothing but spaces reads as empty.
    if (checked.problem == batch::RequestProblem::MissingFolder) {
        const std::string_view typed = text::trim_whitespace(request.folder);
        return typed.empty() ? "FOLDER is empty" : "no such folder: " + text::printable(typed);
    }
    if (checked.problem == batch::RequestProblem::NotAFolder)
        return "not a folder or a subtitle file: " + text::printable(checked.root);
    // Only a target the user typed is reported here; without --target the label came from
    // request_of, and the user has nothing to correct.
    if (target_given && !checked.target_known)
        return unknown_target(request.target, catalogue);
    if (request.source_language != "auto" &&
        batch::find_target(catalogue, request.source_language) == nullptr) {
        const std::string near = batch::nearest_targets(catalogue, request.source_language);
        return "unknown source language '" + request.source_language + "'" +
               (near.empty() ? "; run 'velmoro-srt-batch --list-languages' to see the codes"
                             : ": did you mean " + near + "?");
    }
    if (!checked.unknown_targets.empty())
        return unknown_target(checked.unknown_targets.front(), catalogue);
    // Codes are compared, not the words typed, so two spellings that resolve to one language count
    // as a repeat. Each pair is looked at once: for "vi,ja,vi" the match is found at i = 2, j = 0.
    for (std::size_t i = 0; i < checked.targets.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (checked.targets[i].code == checked.targets[j].code)
                return "the target '" + checked.targets[i].code + "' is given twice";
        }
    }
    return std::nullopt;
}

int exit_code_of(session::SetupProblem problem)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when SetupProblem grows. Bad input and a missing key leave the switch and share
    // EXIT_BAD_INPUT.
    switch (problem) {
    case session::SetupProblem::Stopped:
        return EXIT_STOPPED;
    case session::SetupProblem::Unreachable:
        return EXIT_RUN_FAILED;
    case session::SetupProblem::None:
        return EXIT_COMPLETED;
    case session::SetupProblem::BadInput:
    case session::SetupProblem::MissingKey:
        break;
    }
    return EXIT_BAD_INPUT;
}

// The key store's own words on --verbose, then why the engines cannot be used.
int report_setup(const session::RunSetup& setup, const Arguments& a, const CliContext& context)
{
    if (a.verbose && !setup.store_error.empty())
        print_line(context.err,
                   "velmoro-srt-batch: the key store: " + text::printable(setup.store_error));
    // The prefix "--on-block: " tells the user that the fallback engine is the one refused, not
    // the one named by --engine.
    print_line(context.err, std::string("velmoro-srt-batch: ") +
                                (setup.error.in_fallback ? "--on-block: " : "") +
                                setup.error.message);
    return exit_code_of(setup.error.problem);
}

void say_usage(const session::RunSetup& setup, const std::function<void(const std::string&)>& log)
{
    // What a language model read and wrote, as its server counted it.
    for (const auto& usage : setup.usage_lines) {
        // Each entry is a function called only now, after the run, so it can give the final
        // counts; an empty answer prints nothing.
        if (const std::string line = usage(); !line.empty())
            log(line);
    }
}

// The run itself, with a progress line on a terminal; returns the exit code.
int translate(const batch::RunRequest& request, const batch::CheckedRequest& checked,
              const session::RunSetup& setup, const CliContext& context,
              const std::optional<std::string>& report_file)
{
    quality::Report report;
    const interface_texts::UiTexts& english = interface_texts::texts_for("English");
    // Dereferenced without a test, so setup must carry a control; translate is reached only after
    // setup.ok().
    const auto& control = *setup.services.translation.control;
    batch::RunTally tally;
    ProgressLine progress(context.err, context.err_is_terminal, tally);
    // Log lines and the progress line may share one terminal, so the progress line is cleared
    // before the text is printed and drawn again after it. Once a stop is requested, drawing is
    // ended first.
    const auto log = [&](const std::string& line) {
        if (control.stop_requested())
            progress.stop_drawing();
        progress.clear();
        print_line(context.out, line);
        progress.redraw();
    };
    for (const auto& line : checked.header_lines)
        log(line);
    if (!setup.header_line.empty())
        log(setup.header_line);

    // Starts as success, and the observer's callbacks overwrite it: 3 for no files, 1 for a
    // failure, 130 for a stop.
    int exit_code = EXIT_COMPLETED;
    std::string failure;
    // The callbacks are matched to RunObserver's members by position, so their order here must
    // follow that struct. They capture this function's locals by reference and must not be called
    // after it returns.
    const batch::RunObserver observer{
        log,
        [&](long long current, long long total) {
            if (control.stop_requested())
                progress.stop_drawing();
            progress.show(current, total);
        },
        [&](const std::string&) { exit_code = EXIT_NO_FILES; },
        [&] { exit_code = EXIT_COMPLETED; },
        [&](const std::string& error) {
            // The error is logged where it happens and also kept in failure, which is printed on
            // standard error once the run is over.
            log("\n[" + std::string(english.err_msg) + "]: " + error);
            failure = error;
            exit_code = EXIT_RUN_FAILED;
        },
        [&] { progress.finish(); },
        [&](const batch::RunTally& now) { tally = now; },
        [&](long long found, bool walk_done) {
            // While the tree is walked the count found so far is shown; the end of the walk closes
            // that text before the run's own progress begins.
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
        [&](const quality::FileReport& checked_file) { report.add(checked_file); },
    };
    // The report, tally, failure and exit_code are all filled through the observer during this
    // call, so whatever reads them has to stay below it.
    session::run_request(request, context.catalogue, observer, setup.services, setup.memory);
    // Said before the exit code is looked at, so a failed or stopped run also tells what the
    // language model used.
    say_usage(setup, log);
    if (exit_code == EXIT_RUN_FAILED) {
        // Standard output may go to a file nobody reads; the reason is on standard error too.
        print_line(context.err,
                   "velmoro-srt-batch: " + std::string(english.err_msg) + " " + failure);
        return exit_code;
    }
    // A failed run has already returned, but a stopped one still gets its summary. It goes to
    // standard error, apart from the log on standard output.
    if (const std::string summary = batch::tally_summary(tally, "English"); !summary.empty())
        print_line(context.err, summary);
    // With no files or after a stop, the code is returned as it is and no report is written.
    if (exit_code != EXIT_COMPLETED)
        return exit_code;
    // Called before the tally is tested, so the report is written even when some cues kept their
    // source.
    const bool reported = finish_report(report, report_file, context);
    // Either shortfall gives 4: a run with every cue translated but a report that could not be
    // written still ends as EXIT_INCOMPLETE.
    return tally.incomplete() || !reported ? EXIT_INCOMPLETE : EXIT_COMPLETED;
}

} // namespace

std::optional<std::string> run_choices(const Arguments& a,
                                       const std::optional<std::filesystem::path>& memory_file,
                                       session::RunChoices& out)
{
    // Cleared first so nothing from an earlier use remains. After an error it may be partly
    // filled, and the caller must not use it.
    out = {};
    if (const auto error = describe_engine(a.engine, a.engine_url, a.chat, a.parallel, out.engine))
        return error;
    if (a.on_block_engine) {
        // The fallback's server and model are its own; the glossary, the batch sizes and the
        // time limit are the run's.
        const ChatChoice fallback_chat{std::nullopt, a.chat.options, a.chat.request_timeout};
        // Described in a local and moved into out only when complete, so a refused fallback never
        // shows up in out.fallback.
        translation_client::EngineChoice fallback;
        if (const auto error = describe_engine(*a.on_block_engine, std::nullopt, fallback_chat,
                                               a.parallel, fallback))
            return "--on-block: " + *error;
        out.fallback = std::move(fallback);
    }
    out.glossary_file = a.glossary_file.value_or("");
    // --no-memory wins over the file from the context. An empty optional means the run has no
    // translation memory.
    out.memory_file = a.no_memory ? std::nullopt : memory_file;
    // --refresh only changes the mode and the file stays set; run_cli, for its part, gives
    // run_estimate no memory file when refreshing.
    out.memory_mode = a.refresh ? memory::MemoryMode::WriteOnly : memory::MemoryMode::ReadWrite;
    out.estimate = a.estimate;
    return std::nullopt;
}

// The checks go from the arguments alone, to the folder and languages, to the engines and their
// keys, and the first failure returns. The order matters: later steps rely on earlier ones, and
// nothing is translated until all have passed.
int run_cli(const std::vector<std::string>& args, const CliContext& context)
{
    // For mistakes in the form of the command, which also get the pointer to the help; bad_input
    // is for values that were understood but cannot be used. Both return 2.
    const auto usage_error = [&](const std::string& error) {
        print_line(context.err, "velmoro-srt-batch: " + error);
        print_line(context.err, std::string(TRY_HELP));
        return EXIT_BAD_INPUT;
    };
    const auto bad_input = [&](const std::string& error) {
        print_line(context.err, "velmoro-srt-batch: " + error);
        return EXIT_BAD_INPUT;
    };
    Arguments a;
    if (const auto error = parse(args, a))
        return usage_error(*error);
    // Comes before the folder count, so that --version or --list-languages works without a FOLDER.
    if (const auto answered = answer_at_once(a, context))
        return *answered;
    if (!a.source_encoding.empty() && a.source_encoding != "auto" &&
        !text::is_known_encoding(a.source_encoding))
        return bad_input("unknown encoding '" + a.source_encoding +
                         "' (see --help for the names, or auto)");
    // request_of takes the first folder without a test, so this check has to stay above it.
    if (a.folders.size() != 1)
        return usage_error(a.folders.empty() ? "FOLDER is missing" : "give one FOLDER only");
    const batch::RunRequest request = request_of(a, context.catalogue);
    // Checked once here; the check-only, estimate and translating paths all work from this same
    // result.
    const batch::CheckedRequest checked = batch::check_request(request, context.catalogue);
    if (const auto problem =
            request_problem(request, checked, context.catalogue, a.target.has_value()))
        return bad_input(*problem);
    if (const auto problem = option_problem(a))
        return bad_input(*problem);
    // Nothing is sent: no engine, key or network is needed.
    if (a.check_only)
        return run_check_only(checked, a.glossary_file, a.report_file, context);
    const std::string no_translator(interface_texts::texts_for("English").err_no_translator);
    // Other engines are refused here when the client is missing. google-web goes on, so that
    // --estimate can still answer, and is refused just before translating.
    if (a.engine != EngineId::GoogleWeb && !context.client_available)
        return bad_input(no_translator);
    session::RunChoices choices;
    if (const auto error = run_choices(a, context.memory_file, choices))
        return bad_input(*error);
    // A copy, because the context is const and the hint depends on this run's options.
    batch::RunServices base = context.services;
    // Never the option already given.
    base.not_utf8_hint = a.source_encoding == "auto"
                             ? "or name its encoding with --source-encoding NAME"
                             : "or read it with --source-encoding auto";
    // The engines' keys found and checked, each target among their languages, before the tree
    // is walked; nothing is written when one refuses.
    const session::RunSetup setup = session::set_up_run(choices, context.setup, checked, base);
    if (!setup.ok())
        return report_setup(setup, a, context);
    if (a.estimate)
        return run_estimate(checked, a.refresh ? std::nullopt : choices.memory_file, context,
                            setup.services, setup.connection, a.engine, setup.model, setup.chat,
                            a.rtt_ms, setup.without_key);
    // Reached without a client only by google-web when no estimate was asked for.
    if (!context.client_available)
        return bad_input(no_translator);
    return translate(request, checked, setup, context, a.report_file);
}

} // namespace cli
