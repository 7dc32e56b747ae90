#include "cli/batch_cli.h"

#include "cli/engine_choice.h"
#include "cli/estimate.h"
#include "engine/run_plan.h"
#include "files/file_io.h"
#include "interface_texts/texts.h"
#include "memory/memory_client.h"
#include "session/guarded_run.h"
#include "text/encodings.h"
#include "text/unicode.h"
#include "text/utf8.h"
#include "translation_client/glossary.h"
#include "translation_client/schedules.h"
#include "translation_client/service_gate.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <set>

namespace cli {
namespace {

constexpr std::string_view USAGE_HEAD =
    "Usage: velmoro-srt-batch [options] FOLDER\n"
    "Translates every .srt file below FOLDER and writes each output beside its source.\n"
    "\n"
    "  -t, --target LANG     a catalogue label (\"Vietnamese (vi)\") or a code (\"vi\", "
    "\"zh-CN\");\n"
    "                        default: the catalogue's default label; several, as vi,zh-CN,ja:\n"
    "                        each file is read once and gets one output per target\n"
    "      --num4 --num3 --num2\n"
    "                        spell out 4-, 3- and 2-digit numbers as Vietnamese words\n"
    "      --clean           collapse runs of whitespace\n"
    "      --bilingual[=source-first]\n"
    "                        keep each cue's source text, as it stands, under its translation\n"
    "                        (or over it); the rules touch only the translation\n"
    "      --source-encoding NAME\n"
    "                        read files that are not UTF-8 from NAME, in any case, one of\n";

constexpr std::string_view USAGE_TAIL =
    "                        or with 'auto' from a guess that uchardet, ICU and the decoded\n"
    "                        text agree on (refused otherwise); files with a\n"
    "                        UTF-8, UTF-16 or UTF-32 byte-order mark are always read as such\n"
    "      --estimate        read FOLDER as a run would and print, per folder and in total,\n"
    "                        the files to translate and left out, cues, characters, requests\n"
    "                        and time; sends nothing\n"
    "      --rtt MS          the round trip per request that --estimate assumes (300)\n"
    "      --on-block stop|wait|ENGINE\n"
    "                        when the service blocks (or keeps failing): stop the run (default),\n"
    "                        or wait 5, 15, 30, 60, 60 and 60 min, trying once after each, and go\n"
    "                        on where it stood (at most 3 h 50 min), or go on with ENGINE (its\n"
    "                        server, model and key from its variables or the credential store),\n"
    "                        also when a quota is spent or a key refused; a lost network is\n"
    "                        always waited for: 10 s, 30 s, 1, 2 and 5 min\n"
    "      --block-waits LIST\n"
    "                        the waits of --on-block wait, as 30s,2m,10m,1h\n"
    "      --engine NAME     google-web (the free web service, the default), google-cloud\n"
    "                        (Cloud Translation), deepl, libretranslate, or a language model:\n"
    "                        openai (any OpenAI-compatible server) or ollama; the keyed ones\n"
    "                        read their key from VELMORO_GOOGLE_CLOUD_KEY, VELMORO_DEEPL_KEY,\n"
    "                        VELMORO_LIBRETRANSLATE_KEY or VELMORO_OPENAI_KEY (optional), else\n"
    "                        from the system's credential store\n"
    "      --engine-url URL  the LibreTranslate server (or VELMORO_LIBRETRANSLATE_URL); the\n"
    "                        OpenAI-compatible server's base, ending in /v1 (VELMORO_OPENAI_URL,\n"
    "                        default https://api.openai.com/v1), or Ollama's (VELMORO_OLLAMA_URL,\n"
    "                        default http://127.0.0.1:11434)\n"
    "      --model NAME      the language model (or VELMORO_OPENAI_MODEL, VELMORO_OLLAMA_MODEL)\n"
    "      --glossary FILE   for the language models: UTF-8 lines of source<TAB>target ('#'\n"
    "                        starts a comment); a target equal to its source keeps a name\n"
    "      --batch-cues N    cues a language model is asked at once (40)\n"
    "      --batch-chars N   characters of source a language model is asked at once (4000)\n"
    "      --parallel N      requests in flight at once for google-cloud, deepl (4) and\n"
    "                        libretranslate (1), from 1 to 16\n"
    "      --store-key ENGINE\n"
    "                        read a key for ENGINE from standard input (one line) into the\n"
    "                        credential store; --forget-key ENGINE removes it\n"
    "      --no-memory       neither read nor write the translation memory\n"
    "      --refresh         send every text again and remember what comes back\n"
    "      --list-languages  print the catalogue as label<TAB>code<TAB>suffix lines and exit\n"
    "  -h, --help            show this help; --version: the version\n"
    "\n"
    "Exit codes: 0 completed, 1 the run stopped on an error, 2 bad usage or input,\n"
    "3 no source files found, 4 completed, but folders could not be listed, files could not be\n"
    "read or cues kept their source text (a summary line on standard error says how many),\n"
    "130 stopped by Ctrl-C, SIGINT or SIGTERM (the file under way is not written).\n"
    "Only regular files of at most 64 MiB are read; no source file is ever changed.\n"
    "\n"
    "Translation memory: every translation the service returns is kept (by exact text and\n"
    "target) in memory.sqlite3 beside the settings file: "
    "%LOCALAPPDATA%\\VelmoroBatchSRTTranslator\n"
    "on Windows, ~/VelmoroBatchSRTTranslator elsewhere. A later run sends only what it does not\n"
    "know. It holds at most about 200,000 entries (100 MB), dropping the least recently used;\n"
    "delete the file to clear it. VELMORO_MEMORY=off turns it off for both programs.\n";

// The help, with the encoding names wrapped under the option descriptions.
std::string usage()
{
    constexpr std::string_view indent = "                        ";
    std::string out(USAGE_HEAD);
    std::string line(indent);
    for (const std::string_view name : text::SOURCE_ENCODINGS) {
        if (line.size() > indent.size() && line.size() + name.size() + 2 > 92) {
            out += line + "\n";
            line = indent;
        } else if (line.size() > indent.size()) {
            line += ' ';
        }
        line += std::string(name) + ",";
    }
    return out + line + "\n" + std::string(USAGE_TAIL);
}

// Counts a request per distinct text, for a program built without a client.
struct DefaultCounter final : translation_client::LocalClient
{
    std::vector<std::string> translate_batch(const std::vector<std::string>& texts) override
    {
        return texts;
    }
    std::string translate(const std::string& text) override { return text; }
};

struct Arguments
{
    std::optional<std::string> target;
    std::string source_encoding;
    normalize::RunOptions options;
    bool list_languages = false;
    bool estimate = false;
    bool no_memory = false;
    bool refresh = false;
    long long rtt_ms = 300;
    bool help = false;
    bool version = false;
    bool wait_on_block = false;
    std::vector<std::chrono::milliseconds> block_waits = translation_client::schedules::BLOCK_WAITS;
    engine::Bilingual bilingual = engine::Bilingual::Off;
    translation_client::EngineId engine = translation_client::EngineId::GoogleWeb;
    std::optional<std::string> engine_url;
    ChatChoice chat;
    std::optional<std::string> glossary_file;
    std::size_t parallel = 0; // --parallel; 0: each engine's own number
    std::optional<translation_client::EngineId> on_block_engine;
    std::optional<translation_client::EngineId> store_key;
    std::optional<translation_client::EngineId> forget_key;
    std::vector<std::string> folders;
};

// An engine's name as an option gives it; an error message for another.
std::optional<std::string> engine_option(const std::string& option, const std::string& name,
                                         translation_client::EngineId& out)
{
    if (const auto id = translation_client::engine_by_name(name)) {
        out = *id;
        return std::nullopt;
    }
    return option + " takes google-web, google-cloud, deepl or libretranslate, not '" + name + "'";
}

// "a,b,,c" -> "a", "b", "", "c".
std::vector<std::string> split_at_commas(const std::string& list)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        items.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

// "30s,2m,10m,1h": whole numbers with a unit each; none when the list makes no sense.
std::optional<std::vector<std::chrono::milliseconds>> parse_waits(const std::string& list)
{
    std::vector<std::chrono::milliseconds> out;
    for (const std::string& item : split_at_commas(list)) {
        if (item.size() < 2 || item.size() > 7)
            return std::nullopt;
        const std::string digits = item.substr(0, item.size() - 1);
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const long long n = std::stoll(digits);
        switch (item.back()) {
        case 's':
            out.emplace_back(std::chrono::seconds(n));
            break;
        case 'm':
            out.emplace_back(std::chrono::minutes(n));
            break;
        case 'h':
            out.emplace_back(std::chrono::hours(n));
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The value of `--name VALUE` or `--name=VALUE` at args[i] (moving i past a separate value), or
// none when `arg` is not that option; `missing` is set when the value is not there.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::size_t& i,
                                        std::string_view name, bool& missing)
{
    const std::string& arg = args[i];
    if (arg == name) {
        missing = i + 1 >= args.size();
        return missing ? std::string() : args[++i];
    }
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
        return arg.substr(name.size() + 1);
    return std::nullopt;
}

// Parses the arguments; an error message when they make no sense.
std::optional<std::string> parse(const std::vector<std::string>& args, Arguments& a)
{
    bool options_done = false;
    bool missing = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<std::string> value;
        if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
            a.folders.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "-t" || arg == "--target") {
            if (i + 1 >= args.size())
                return arg + " needs a language";
            a.target = args[++i];
        } else if (arg.starts_with("--target=")) {
            a.target = arg.substr(9);
        } else if (arg == "--source-encoding") {
            if (i + 1 >= args.size())
                return arg + " needs an encoding name";
            a.source_encoding = args[++i];
        } else if (arg.starts_with("--source-encoding=")) {
            a.source_encoding = arg.substr(18);
        } else if (arg == "--num4") {
            a.options.num4 = true;
        } else if (arg == "--num3") {
            a.options.num3 = true;
        } else if (arg == "--num2") {
            a.options.num2 = true;
        } else if (arg == "--clean") {
            a.options.clean = true;
        } else if (arg == "--bilingual" || arg == "--bilingual=translation-first") {
            a.bilingual = engine::Bilingual::TranslationFirst;
        } else if (arg == "--bilingual=source-first") {
            a.bilingual = engine::Bilingual::SourceFirst;
        } else if (arg.starts_with("--bilingual=")) {
            return "--bilingual takes source-first or nothing, not '" + arg.substr(12) + "'";
        } else if (arg == "--estimate") {
            a.estimate = true;
        } else if (arg == "--no-memory") {
            a.no_memory = true;
        } else if (arg == "--refresh") {
            a.refresh = true;
        } else if ((value = option_value(args, i, "--rtt", missing))) {
            if (missing)
                return arg + " needs milliseconds";
            if (value->empty() || value->size() > 7 ||
                value->find_first_not_of("0123456789") != std::string::npos)
                return "--rtt takes whole milliseconds, not '" + *value + "'";
            a.rtt_ms = std::stoll(*value);
        } else if ((value = option_value(args, i, "--on-block", missing))) {
            if (missing)
                return arg + " needs stop, wait or an engine";
            if (const auto other = translation_client::engine_by_name(*value))
                a.on_block_engine = *other;
            else if (value != "stop" && value != "wait")
                return "--on-block takes stop, wait or an engine to go on with, not '" + *value +
                       "'";
            a.wait_on_block = value == "wait";
        } else if ((value = option_value(args, i, "--block-waits", missing))) {
            if (missing)
                return arg + " needs a list of waits";
            const auto waits = parse_waits(*value);
            if (!waits)
                return "--block-waits takes waits such as 30s,2m,10m,1h, not '" + *value + "'";
            a.block_waits = *waits;
        } else if ((value = option_value(args, i, "--engine", missing))) {
            if (missing)
                return arg + " needs an engine";
            if (auto error = engine_option("--engine", *value, a.engine))
                return error;
        } else if ((value = option_value(args, i, "--engine-url", missing))) {
            if (missing || value->empty())
                return "--engine-url needs the server's URL";
            a.engine_url = *value;
        } else if ((value = option_value(args, i, "--model", missing))) {
            if (missing || value->empty())
                return "--model needs the model's name";
            a.chat.model = *value;
        } else if ((value = option_value(args, i, "--glossary", missing))) {
            if (missing || value->empty())
                return "--glossary needs a file";
            a.glossary_file = *value;
        } else if ((value = option_value(args, i, "--batch-cues", missing)) ||
                   (value = option_value(args, i, "--batch-chars", missing))) {
            const bool cues = arg.starts_with("--batch-cues");
            const std::string name = cues ? "--batch-cues" : "--batch-chars";
            if (missing || value->empty() || value->size() > 6 ||
                value->find_first_not_of("0123456789") != std::string::npos ||
                std::stoul(*value) == 0)
                return name + " takes a whole number above 0";
            (cues ? a.chat.options.batch_cues : a.chat.options.batch_chars) = std::stoul(*value);
        } else if ((value = option_value(args, i, "--parallel", missing))) {
            if (missing || value->empty() || value->size() > 2 ||
                value->find_first_not_of("0123456789") != std::string::npos ||
                std::stoul(*value) == 0 || std::stoul(*value) > translation_client::MAX_PARALLEL)
                return "--parallel takes a whole number from 1 to 16";
            a.parallel = std::stoul(*value);
        } else if ((value = option_value(args, i, "--store-key", missing))) {
            translation_client::EngineId id{};
            if (missing)
                return arg + " needs an engine";
            if (auto error = engine_option("--store-key", *value, id))
                return error;
            a.store_key = id;
        } else if ((value = option_value(args, i, "--forget-key", missing))) {
            translation_client::EngineId id{};
            if (missing)
                return arg + " needs an engine";
            if (auto error = engine_option("--forget-key", *value, id))
                return error;
            a.forget_key = id;
        } else if (arg == "--list-languages") {
            a.list_languages = true;
        } else if (arg == "-h" || arg == "--help") {
            a.help = true;
        } else if (arg == "--version") {
            a.version = true;
        } else {
            return "unknown option " + arg;
        }
    }
    return std::nullopt;
}

void print_line(std::FILE* f, const std::string& line)
{
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

// The terminal's progress line, redrawn in place and kept below the log lines: files done of
// total, cues per second and the time left at the pace so far.
class ProgressLine
{
public:
    ProgressLine(std::FILE* err, bool enabled, const engine::RunTally& tally)
        : err_(err), enabled_(enabled), tally_(tally), start_(std::chrono::steady_clock::now())
    {}

    void show(long long current, long long total)
    {
        if (!enabled_)
            return;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        text_ = std::to_string(engine::progress_percent(current, total)) + "% (" +
                std::to_string(current) + "/" + std::to_string(total) + " files";
        if (elapsed > 0.0 && tally_.cues_done > 0)
            text_ += ", " +
                     std::to_string(static_cast<long long>(
                         static_cast<double>(tally_.cues_done) / elapsed + 0.5)) +
                     " cues/s";
        if (current > 0 && current < total) {
            const double left =
                elapsed / static_cast<double>(current) * static_cast<double>(total - current);
            text_ += ", about " + minutes_and_seconds(static_cast<long long>(left + 0.5)) + " left";
        }
        text_ += ")";
        redraw();
    }
    // A line of its own while nothing is counted yet (the walk, --estimate's reading), at
    // most ten times a second.
    void show_text(std::string text)
    {
        if (!enabled_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!text_.empty() && now - last_text_ < std::chrono::milliseconds(100))
            return;
        last_text_ = now;
        text_ = std::move(text);
        redraw();
    }
    // Takes the line away, leaving nothing behind.
    void finish_quietly()
    {
        clear();
        text_.clear();
    }
    void clear() const
    {
        if (enabled_ && !text_.empty())
            std::fputs("\r\x1b[K", err_);
    }
    void redraw() const
    {
        if (enabled_ && !text_.empty()) {
            std::fputs(("\r" + text_ + "\x1b[K").c_str(), err_);
            std::fflush(err_);
        }
    }
    void finish()
    {
        if (enabled_ && !text_.empty())
            std::fputc('\n', err_);
        text_.clear();
    }

private:
    static std::string minutes_and_seconds(long long s)
    {
        const std::string seconds = (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
        return std::to_string(s / 60) + ":" + seconds;
    }

    std::FILE* err_;
    bool enabled_;
    const engine::RunTally& tally_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_text_{};
    std::string text_;
};

// What a keyed engine would bill: the characters sent, once per target; for DeepL, against
// what the key has left this period.
std::string quota_line(const translation_client::EngineConnection& connection,
                       translation_client::EngineId id, long long chars, long long targets)
{
    const long long billed = chars * targets;
    std::string line = std::string(translation_client::engine_label(id)) + " would bill " +
                       interface_texts::fill("{n}", billed) + " characters";
    if (!connection.quota_limit || !connection.quota_used)
        return line + ".";
    const auto limit = static_cast<long long>(*connection.quota_limit);
    const long long left = std::max(0LL, limit - static_cast<long long>(*connection.quota_used));
    line += ", of the " + interface_texts::fill("{n}", left) + " the key has left this period (" +
            interface_texts::fill("{n}", limit) + ")";
    if (billed > left)
        return line + ". Warning: the run would exceed the quota; it would stop when the quota "
                      "runs out.";
    const long long share = left == 0 ? 100 : billed * 100 / left;
    return line + ": " + std::to_string(share) + "% of what is left.";
}

// Characters a language model is sent for one file's texts: each batch's cues and the up to 8
// cues before it that go along as context, counted as the file is packed (repeats once).
long long chat_characters(const std::vector<std::string>& texts,
                          const translation_client::ChatOptions& options)
{
    std::vector<std::string> distinct;
    std::set<std::string_view> seen;
    for (const auto& t : texts)
        if (!text::is_blank(t) && seen.insert(t).second)
            distinct.push_back(t);
    long long out = 0;
    std::size_t in_batch = 0;
    std::size_t batch_chars = 0;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        const std::size_t c = text::code_point_count(distinct[i]);
        if (in_batch > 0 &&
            (in_batch >= options.batch_cues || batch_chars + c > options.batch_chars))
            in_batch = batch_chars = 0;
        if (in_batch == 0)
            for (std::size_t k = i >= 8 ? i - 8 : 0; k < i; ++k)
                out += static_cast<long long>(text::code_point_count(distinct[k]));
        ++in_batch;
        batch_chars += c;
        out += static_cast<long long>(c);
    }
    return out;
}

// --estimate: reads the tree as a run would and prints what it would send; writes nothing,
// the memory included.
int estimate(const engine::CheckedRequest& checked,
             const std::optional<std::filesystem::path>& memory_file, const CliContext& context,
             const engine::RunServices& services,
             const std::optional<translation_client::EngineConnection>& connection,
             translation_client::EngineId engine_id, const std::string& model,
             const translation_client::ChatOptions& chat, long long rtt_ms)
{
    const interface_texts::UiTexts& english = interface_texts::texts_for("English");
    engine::RunTally no_tally;
    ProgressLine progress(context.err, context.err_is_terminal, no_tally);
    try {
        translation_client::ClientFactory factory = services.translation.make_client;
        if (memory_file) {
            std::string warning;
            auto remembered = memory::TranslationMemory::open_read_only(*memory_file, &warning);
            if (!warning.empty())
                print_line(context.err, warning);
            factory = memory::with_memory(factory, remembered, memory::MemoryMode::ReadWrite,
                                          engine_id, model);
        }
        // A client per target, each counting with the memory's knowledge of that target.
        std::vector<std::unique_ptr<translation_client::Client>> clients;
        for (const auto& target : checked.targets) {
            std::unique_ptr<translation_client::Client> client;
            try {
                client = factory("auto", target.code);
            } catch (const std::exception&) {
                // Without a client, the interface's own count stands in.
            }
            clients.push_back(client ? std::move(client) : std::make_unique<DefaultCounter>());
        }
        std::vector<std::atomic<long long>> per_target(clients.size());
        std::atomic<long long> chat_chars{0};
        const engine::RunPlan plan = engine::plan_run(
            checked,
            [&](long long found, bool walk_done) {
                if (!walk_done)
                    progress.show_text(interface_texts::fill(english.lbl_planning, found));
            },
            services.find_sources);
        const auto folders = estimate_run(
            plan,
            [&](const auto& texts) {
                std::size_t all = 0;
                for (std::size_t i = 0; i < clients.size(); ++i) {
                    const std::size_t n = clients[i]->requests_for(texts);
                    per_target[i] += static_cast<long long>(n);
                    all += n;
                }
                if (translation_client::is_chat_engine(engine_id))
                    chat_chars +=
                        chat_characters(texts, chat) * static_cast<long long>(clients.size());
                return all;
            },
            [&](long long read, long long total) {
                progress.show_text("Reading " + interface_texts::fill("{n} of {m}", read, total) +
                                   " files\u2026");
            });
        progress.finish_quietly();
        // Keyed engines are not paced between requests.
        const auto gap = engine_id == translation_client::EngineId::GoogleWeb
                             ? translation_client::GatePolicy{}.request_gap
                             : std::chrono::milliseconds(0);
        std::fputs(format_estimate(folders, std::chrono::milliseconds(rtt_ms), gap).c_str(),
                   context.out);
        if (translation_client::is_chat_engine(engine_id)) {
            print_line(context.out,
                       std::string(translation_client::engine_label(engine_id)) +
                           " would be sent about " +
                           interface_texts::fill("{n}", chat_chars.load()) +
                           " characters, each batch's context included; a language model bills "
                           "tokens, which this estimate cannot price.");
        } else if (connection) {
            long long chars = 0;
            for (const auto& f : folders)
                chars += f.characters;
            print_line(context.out, quota_line(*connection, engine_id, chars,
                                               static_cast<long long>(checked.targets.size())));
        }
        if (clients.size() > 1) {
            std::string shares;
            for (std::size_t i = 0; i < clients.size(); ++i)
                shares += (i > 0 ? ", " : "") + checked.targets[i].code + " " +
                          std::to_string(per_target[i].load());
            print_line(context.out,
                       "Requests per target: " + shares + "; the table counts them all.");
        }
        return EXIT_COMPLETED;
    } catch (const std::exception& e) {
        progress.finish_quietly();
        print_line(context.err,
                   "velmoro-srt-batch: " + std::string(english.err_msg) + " " + e.what());
        return EXIT_RUN_FAILED;
    }
}

} // namespace

int run_cli(const std::vector<std::string>& args, const CliContext& context)
{
    const interface_texts::UiTexts& english = interface_texts::texts_for("English");
    Arguments a;
    if (const auto error = parse(args, a)) {
        print_line(context.err, "velmoro-srt-batch: " + *error);
        std::fputs(usage().c_str(), context.err);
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
        std::fputs(usage().c_str(), context.err);
        return EXIT_BAD_INPUT;
    }

    // "vi,zh-CN,ja": the first is the run's target, the others come along.
    const std::vector<std::string> targets =
        a.target ? split_at_commas(*a.target) : std::vector<std::string>{};
    const engine::RunRequest request{
        .folder = a.folders.front(),
        .target = targets.empty() ? engine::default_target_label(context.catalogue).value_or("")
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
    const engine::CheckedRequest checked = engine::check_request(request, context.catalogue);
    if (checked.problem == engine::RequestProblem::MissingFolder) {
        print_line(context.err, std::string(english.err_invalid_input));
        return EXIT_BAD_INPUT;
    }
    if (checked.problem == engine::RequestProblem::NotAFolder) {
        print_line(context.err, std::string(english.err_not_a_folder) + " (" + checked.root + ")");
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
        if (!translation_client::is_chat_engine(a.engine)) {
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
        print_line(context.err,
                   "velmoro-srt-batch: --parallel is for google-cloud, deepl and libretranslate; " +
                       std::string(translation_client::engine_label(a.engine)) +
                       (translation_client::is_chat_engine(a.engine)
                            ? " is asked a file's batches in order, each with those before it"
                            : " is asked one request at a time, which keeps it from blocking"));
        return EXIT_BAD_INPUT;
    }
    // A keyed engine: its key found and checked, each target among its languages, before the
    // tree is walked; nothing is written when it refuses.
    engine::RunServices services = context.services;
    std::optional<translation_client::EngineConnection> connection;
    std::string chosen_model;
    if (a.engine != translation_client::EngineId::GoogleWeb) {
        if (!context.client_available) {
            print_line(context.err, std::string(english.err_no_translator));
            return EXIT_BAD_INPUT;
        }
        ChosenEngine chosen = choose_engine(a.engine, a.engine_url, a.chat, a.parallel);
        if (!chosen.error.empty()) {
            print_line(context.err, "velmoro-srt-batch: " + chosen.error);
            return chosen.exit_code;
        }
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
    if (a.on_block_engine) {
        if (*a.on_block_engine == a.engine) {
            print_line(context.err, "velmoro-srt-batch: --on-block names the run's own engine");
            return EXIT_BAD_INPUT;
        }
        engine::Fallback fallback;
        fallback.label = std::string(translation_client::engine_label(*a.on_block_engine));
        if (*a.on_block_engine == translation_client::EngineId::GoogleWeb) {
            fallback.make_client = context.services.translation.make_client;
        } else {
            ChosenEngine other = choose_engine(*a.on_block_engine, std::nullopt, {}, a.parallel);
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
            fallback_model = other.model;
            if (!other.model.empty())
                fallback.label += " (model " + other.model + ")";
        }
        services.translation.fallback = std::make_shared<engine::Fallback>(std::move(fallback));
    }
    if (a.estimate)
        return estimate(checked, a.refresh ? std::nullopt : memory_file, context, services,
                        connection, a.engine, chosen_model, a.chat.options, a.rtt_ms);
    if (!context.client_available) {
        print_line(context.err, std::string(english.err_no_translator));
        return EXIT_BAD_INPUT;
    }

    std::FILE* out = context.out;
    engine::RunTally tally;
    ProgressLine progress(context.err, context.err_is_terminal, tally);
    const auto log = [&](const std::string& line) {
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
    const engine::RunObserver observer{
        log,
        [&](long long current, long long total) { progress.show(current, total); },
        [&](const std::string&) { exit_code = EXIT_NO_FILES; },
        [&] { exit_code = EXIT_COMPLETED; },
        [&](const std::string& error) {
            log("\n[" + std::string(english.err_msg) + "]: " + error);
            failure = error;
            exit_code = EXIT_RUN_FAILED;
        },
        [&] { progress.finish(); },
        [&](const engine::RunTally& now) { tally = now; },
        [&](long long found, bool walk_done) {
            if (walk_done)
                progress.finish_quietly();
            else
                progress.show_text(interface_texts::fill(english.lbl_planning, found));
        },
        [&] { exit_code = EXIT_STOPPED; },
        [&](const engine::WaitState& state) {
            // The log has a line per wait; a terminal also sees it count down.
            if (state.left.count() == 0)
                progress.finish_quietly();
            else
                progress.show_text(engine::wait_text(state, "English"));
        },
    };
    session::run_request(
        request, context.catalogue, observer, services,
        {memory_file, a.refresh ? memory::MemoryMode::WriteOnly : memory::MemoryMode::ReadWrite,
         a.engine, chosen_model, a.on_block_engine.value_or(a.engine), fallback_model});
    if (exit_code == EXIT_RUN_FAILED) {
        // Standard output may go to a file nobody reads; the reason is on standard error too.
        print_line(context.err,
                   "velmoro-srt-batch: " + std::string(english.err_msg) + " " + failure);
        return exit_code;
    }
    if (const std::string summary = engine::tally_summary(tally, "English"); !summary.empty())
        print_line(context.err, summary);
    if (exit_code != EXIT_COMPLETED)
        return exit_code;
    return tally.incomplete() ? EXIT_INCOMPLETE : EXIT_COMPLETED;
}

} // namespace cli
