// The same choices, asked by the command line and by the window, set up the same services.
#include "batch/catalogue.h"
#include "batch/run_plan.h"
#include "cli/batch_cli.h"
#include "cli/options.h"
#include "session/run_setup.h"
#include "settings/settings.h"
#include "tests/support/temp_tree.h"
#include "text/unicode.h"
#include "ui/run_engines.h"
#include "ui/srt_translator_app.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using test_support::TempTree;
using translation_client::EngineChoice;
using translation_client::EngineId;

// Sets a variable, or removes it when `value` is empty, so that std::getenv() then returns null on
// either platform. `value` must not be null.
void set_environment(const char* name, const char* value)
{
#ifdef _WIN32
    // On Windows an empty value already deletes the variable, so no branch is needed here.
    _putenv_s(name, value);
#else
    // setenv() would keep an empty variable, which std::getenv() reports as present. Removing it
    // gives the Windows behaviour.
    if (*value == '\0')
        unsetenv(name);
    else
        setenv(name, value, 1);
#endif
}

// What an engine was asked to connect with, and what the run ended up holding.
struct Outcome
{
    // In the order of the connect calls, so the main engine comes before the fallback.
    std::vector<std::string> connected; // "deepl key=k url= model= glossary=2"
    std::string header;
    std::string fallback_label;
    EngineId memory_engine{};
    EngineId memory_fallback{};
    std::string memory_model;
    std::string memory_fallback_model;
    session::SetupProblem problem{};
    std::string error;
    bool in_fallback = false;

    // Compares every member, so one EXPECT_EQ covers the whole outcome, and a member added later
    // is compared without further work.
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Flattens a choice into one line, so that a mismatch reads as plain text in the test's output.
// The glossary goes in as its number of entries: two names give "glossary=2".
std::string describe(const EngineChoice& c)
{
    return std::string(translation_client::engine_name(c.id)) + " key=" + c.key + " url=" + c.url +
           " model=" + c.model + " glossary=" + std::to_string(c.chat.glossary.size()) +
           " parallel=" + std::to_string(c.parallel);
}

// Runs session::set_up_run() with a fake key lookup and a fake connect, then copies what the test
// compares out of the result. Both programs' choices pass through here, so a difference between
// two outcomes comes from the choices alone.
Outcome set_up(const session::RunChoices& choices, const batch::CheckedRequest& checked)
{
    Outcome out;
    session::SetupServices services;
    // DeepL loses its key while PARITY_NO_DEEPL_KEY is set. It then falls through to the last
    // branch, like Google Cloud, and gets a problem text instead. An engine that needs no key gets
    // an empty lookup: neither key nor problem.
    services.find_key = [](EngineId id) {
        secrets::KeyLookup found;
        if (id == EngineId::DeepL && std::getenv("PARITY_NO_DEEPL_KEY") == nullptr)
            found.key = "deepl-key:fx";
        else if (id == EngineId::OpenAI)
            found.key = "sk-openai";
        else if (translation_client::engine_needs_key(id))
            found.problem = "no key for " + std::string(translation_client::engine_label(id));
        return found;
    };
    // Records the choice before answering, so `connected` also shows engines whose setup is
    // refused afterwards.
    services.connect = [&out](const EngineChoice& choice,
                              const std::shared_ptr<translation_client::RunControl>&) {
        out.connected.push_back(describe(choice));
        translation_client::EngineConnection c;
        // Korean is the one language this fake engine lacks. Any other code comes back unchanged.
        c.code_for = [](const std::string& code) -> std::optional<std::string> {
            if (code == "ko")
                return std::nullopt;
            return code;
        };
        c.header_line = "Engine: " + std::string(translation_client::engine_label(choice.id));
        return c;
    };
    batch::RunServices base;
    const session::RunSetup setup = session::set_up_run(choices, services, checked, base);
    out.header = setup.header_line;
    // Without a fallback the label stays empty, which is compared like any other value.
    if (setup.services.translation.fallback)
        out.fallback_label = setup.services.translation.fallback->label;
    out.memory_engine = setup.memory.engine;
    out.memory_fallback = setup.memory.fallback_engine;
    out.memory_model = setup.memory.model;
    out.memory_fallback_model = setup.memory.fallback_model;
    out.problem = setup.error.problem;
    out.error = setup.error.message;
    out.in_fallback = setup.error.in_fallback;
    return out;
}

// One case: the same choices written once as arguments and once as window fields, with the result
// expected of both.
struct Row
{
    const char* name;
    std::vector<std::string> arguments; // the command line's, before the folder
    settings::Choices window;           // the window's fields, as config.json keeps them
    const char* target;
    // What both must get.
    std::vector<std::string> connected;
    session::SetupProblem problem;
    std::string error;
};

class SetupParity : public ::testing::Test
{
protected:
    // Widgets need a QApplication, and a process may hold only one, so it is made once for the
    // suite. QApplication keeps referring to argc and argv, hence they are static too.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "setup_parity_tests";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }

    // Takes the command line's own path from arguments to choices. parse() and run_choices() both
    // return something false on success.
    session::RunChoices from_command_line(const Row& row) const
    {
        std::vector<std::string> args = row.arguments;
        // The folder goes last, after the row's options.
        args.push_back(text::path_to_utf8(tree.root()));
        cli::Arguments a;
        EXPECT_FALSE(cli::parse(args, a)) << row.name;
        session::RunChoices choices;
        EXPECT_FALSE(cli::run_choices(a, memory, choices)) << row.name;
        return choices;
    }

    // Takes the window's path: the row's fields reach it only through config.json, so the file
    // must be written before the window is built.
    session::RunChoices from_window(const Row& row) const
    {
        const auto dir = tree.root() / "appdata";
        std::filesystem::create_directories(dir);
        tree.write("appdata/config.json", settings::format_config(row.window));
        ui::AppContext context{
            batch::fallback_catalogue(), true, {dir, dir / "config.json"}, {}, {}};
        // The same memory file as the command line gets, so that it cannot make the outcomes
        // differ.
        context.memory_file = memory;
        ui::SRTTranslatorApp window(std::move(context));
        session::RunChoices choices;
        EXPECT_FALSE(window.run_choices(choices)) << row.name;
        return choices;
    }

    batch::RunRequest request(const char* target) const
    {
        batch::RunRequest r;
        r.folder = text::path_to_utf8(tree.root());
        r.target = target;
        return r;
    }

    TempTree tree;
    // Must stay declared after `tree`, since its initializer calls tree.root() and members are
    // initialized in order of declaration.
    std::optional<std::filesystem::path> memory = tree.root() / "memory.sqlite";
};

// Fills the model and address fields whichever engine is chosen. The DeepL rows still expect "url=
// model=", which shows that another engine's fields do not leak in.
settings::Choices window(const char* engine, const char* on_block = "", const char* glossary = "")
{
    settings::Choices c;
    c.engine = engine;
    c.on_block_engine = on_block;
    c.glossary = glossary;
    c.ollama_model = "qwen2.5:7b";
    c.openai_model = "gpt-4o-mini";
    c.openai_url = "https://llm.example.test/v1";
    return c;
}

TEST_F(SetupParity, BothProgramsGetTheSameServices)
{
    // Two lines, hence "glossary=2" in the rows that use it.
    const std::string glossary =
        text::path_to_utf8(tree.write("names.tsv", "Anna\tAnya\nBob\tBo\n"));
    // No row passes an OpenAI address as an argument, so the variables must hold the same values
    // as window() puts in its fields. The Ollama address is cleared so that one set on the machine
    // cannot change the expected "url=".
    set_environment("VELMORO_OPENAI_MODEL", "gpt-4o-mini");
    set_environment("VELMORO_OPENAI_URL", "https://llm.example.test/v1");
    set_environment("VELMORO_OLLAMA_URL", "");
    const std::string ollama = "ollama key= url= model=qwen2.5:7b";
    const std::string openai = "openai key=sk-openai url=https://llm.example.test/v1 "
                               "model=gpt-4o-mini";
    // `connected` lists only what goes through connect: google-web as a fallback adds no entry.
    // The Korean row has one because the engine is connected before its languages are asked for,
    // and the last row because Ollama is connected before the fallback's key is found missing.
    const std::vector<Row> rows = {
        {"a keyed engine, the free service to go on with",
         {"--engine", "deepl", "--on-block", "google-web"},
         window("deepl", "google-web"),
         "vi",
         {"deepl key=deepl-key:fx url= model= glossary=0 parallel=0"},
         session::SetupProblem::None,
         ""},
        {"a local model, a keyed model to go on with, no glossary",
         {"--engine", "ollama", "--model", "qwen2.5:7b", "--on-block", "openai"},
         window("ollama", "openai"),
         "vi",
         {ollama + " glossary=0 parallel=0", openai + " glossary=0 parallel=0"},
         session::SetupProblem::None,
         ""},
        {"the glossary goes to both models",
         {"--engine", "ollama", "--model", "qwen2.5:7b", "--on-block", "openai", "--glossary",
          glossary},
         window("ollama", "openai", glossary.c_str()),
         "vi",
         {ollama + " glossary=2 parallel=0", openai + " glossary=2 parallel=0"},
         session::SetupProblem::None,
         ""},
        {"a model with a key and a glossary, the free service to go on with",
         {"--engine", "openai", "--model", "gpt-4o-mini", "--on-block", "google-web", "--glossary",
          glossary},
         window("openai", "google-web", glossary.c_str()),
         "vi",
         {openai + " glossary=2 parallel=0"},
         session::SetupProblem::None,
         ""},
        {"a target the engine lacks",
         {"--engine", "deepl"},
         window("deepl"),
         "ko",
         {"deepl key=deepl-key:fx url= model= glossary=0 parallel=0"},
         session::SetupProblem::BadInput,
         "DeepL does not translate into Korean"},
        {"a fallback without its key",
         {"--engine", "ollama", "--model", "qwen2.5:7b", "--on-block", "google-cloud"},
         window("ollama", "google-cloud"),
         "vi",
         {ollama + " glossary=0 parallel=0"},
         session::SetupProblem::MissingKey,
         "no key for Google Cloud Translation"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const batch::CheckedRequest checked =
            batch::check_request(request(row.target), batch::fallback_catalogue());
        // Korean has to be in the catalogue, so that its refusal comes from the engine and not
        // from the request check.
        ASSERT_TRUE(checked.target_known);
        const Outcome cli = set_up(from_command_line(row), checked);
        const Outcome win = set_up(from_window(row), checked);
        EXPECT_EQ(cli, win);
        EXPECT_EQ(cli.problem, row.problem);
        // Compares only the start of the message, as long as the row's text, so an empty text
        // matches whatever the message is.
        EXPECT_EQ(cli.error.substr(0, row.error.size()), row.error);
        // Has to end the test on a mismatch, since the loop below indexes both lists.
        ASSERT_EQ(win.connected.size(), row.connected.size());
        for (std::size_t i = 0; i < row.connected.size(); ++i)
            EXPECT_EQ(win.connected[i].substr(0, row.connected[i].size()), row.connected[i]);
    }
    // A missing key stops the run before anything is connected, in both programs.
    set_environment("PARITY_NO_DEEPL_KEY", "1");
    // Only the arguments, the window's fields and the name are used from this row. The expected
    // results are checked directly below.
    const Row missing{"no key", {"--engine", "deepl"}, window("deepl"), "vi", {}, {}, ""};
    const batch::CheckedRequest checked =
        batch::check_request(request("vi"), batch::fallback_catalogue());
    const Outcome cli = set_up(from_command_line(missing), checked);
    EXPECT_EQ(cli, set_up(from_window(missing), checked));
    EXPECT_EQ(cli.problem, session::SetupProblem::MissingKey);
    EXPECT_TRUE(cli.connected.empty());
    // The empty value removes the variable, which matters because find_key asks whether it exists,
    // not what it holds.
    set_environment("PARITY_NO_DEEPL_KEY", "");
}

} // namespace
