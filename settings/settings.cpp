/*
 * Decides where the settings file lives and converts between its JSON text and Choices. Reading
 * goes from load_config through parse_config to read_choices, which checks each member's type;
 * writing goes from save_config through format_config. A problem on the way in ends in default
 * values, and one on the way out in no saved file, so callers see no exception from either. A
 * member must be handled in both read_choices and format_config under the same name, or it is lost
 * at the next save.
 */
#include "settings/settings.h"

#include "settings/environment.h"

#include <cstdint>

namespace settings {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view FOLDER_NAME = "VelmoroBatchSRTTranslator";

// The same values a default Choices holds, so a missing file and an empty JSON object read alike.
Settings defaults()
{
    return {{"language", "English"}, {"target_lang", ""}, {"opt_num4", false},
            {"opt_num3", false},     {"opt_num2", false}, {"opt_clean", false}};
}

fs::path home_directory()
{
    // A home variable set to nothing counts as unset here, unlike LOCALAPPDATA in config_location.
    // The current folder is then used, or an empty path if even that fails.
    const auto home = environment_path(HOME_VARIABLE);
    if (home && !home->empty())
        return *home;
    std::error_code ec;
    return fs::current_path(ec);
}

std::string string_member(const Settings& s, const char* key, std::string fallback)
{
    // The type is checked before get, which would throw on a number or null.
    const auto it = s.find(key);
    return it != s.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// A whole number within [low, high]; 0 for anything else.
std::size_t count_member(const Settings& s, const char* key, std::size_t low, std::size_t high)
{
    const auto it = s.find(key);
    // The parser stores whole numbers without a minus sign as unsigned, so -2, 4.5 and "4" all
    // stop here, while 8 goes on to the range check.
    if (it == s.end() || !it->is_number_unsigned())
        return 0;
    const auto n = it->get<std::uint64_t>();
    return n >= low && n <= high ? static_cast<std::size_t>(n) : 0;
}

bool bool_member(const Settings& s, const char* key)
{
    const auto it = s.find(key);
    return it != s.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

ConfigLocation config_location(const std::optional<fs::path>& local_app_data, const fs::path& home)
{
    const fs::path base = local_app_data ? *local_app_data : home;
    fs::path dir = base / FOLDER_NAME;
    fs::path file = dir / "config.json";
    return {std::move(dir), std::move(file)};
}

std::optional<ConfigLocation> portable_location(const fs::path& program_dir)
{
    if (program_dir.empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path data = program_dir / "data";
    // Either sign is enough. With only the marker file, the "data" folder may not exist yet;
    // save_config creates it. A failed file check counts as not found.
    if (!fs::is_regular_file(program_dir / "portable", ec) && !fs::is_directory(data, ec))
        return std::nullopt;
    return ConfigLocation{data, data / "config.json"};
}

ConfigLocation config_location_from_environment()
{
    // Asked first, so a portable copy ignores LOCALAPPDATA and the home folder.
    if (auto portable = portable_location(program_directory()))
        return *portable;
    return config_location(environment_path("LOCALAPPDATA"), home_directory());
}

Settings load_config(const fs::path& config_file)
{
    try {
        std::error_code ec;
        if (!fs::exists(config_file, ec))
            return defaults();
        return parse_config(files::read_text_file(config_file));
    } catch (...) {
        return defaults();
    }
}

Settings parse_config(std::string_view content)
{
    // The JSON reader would skip a byte-order mark; the file format does not allow one.
    if (content.starts_with("\xEF\xBB\xBF"))
        return defaults();
    // The false turns exceptions off: bad text yields a discarded value instead. Valid JSON of
    // another kind, such as an array, passes through and is dealt with by read_choices.
    Settings parsed = Settings::parse(content, nullptr, false);
    return parsed.is_discarded() ? defaults() : parsed;
}

Choices read_choices(const Settings& s)
{
    Choices c;
    if (!s.is_object())
        return c;
    // The fallback is the field's own initial value, so the default language is stated in Choices
    // and not again here.
    c.language = string_member(s, "language", c.language);
    c.target_lang = string_member(s, "target_lang", c.target_lang);
    c.options = {.num4 = bool_member(s, "opt_num4"),
                 .num3 = bool_member(s, "opt_num3"),
                 .num2 = bool_member(s, "opt_num2"),
                 .clean = bool_member(s, "opt_clean")};
    // One member holds three choices: "wait", "stop" (also when absent), or else an engine's name.
    // "deepl" therefore leaves wait_on_block false and sets on_block_engine.
    const std::string on_block = string_member(s, "on_block", "stop");
    c.wait_on_block = on_block == "wait";
    if (on_block != "wait" && on_block != "stop")
        c.on_block_engine = on_block;
    c.bilingual = bool_member(s, "bilingual");
    c.guess_encoding = string_member(s, "source_encoding", "") == "auto";
    c.engine = string_member(s, "engine", c.engine);
    c.libretranslate_url = string_member(s, "libretranslate_url", "");
    c.openai_url = string_member(s, "openai_url", "");
    c.openai_model = string_member(s, "openai_model", "");
    c.ollama_url = string_member(s, "ollama_url", "");
    c.ollama_model = string_member(s, "ollama_model", "");
    c.glossary = string_member(s, "glossary", "");
    c.parallel = count_member(s, "parallel", 1, 16);
    c.input_folder = string_member(s, "input_folder", "");
    c.language_names = string_member(s, "name_style", "") == "language";
    c.output_dir = string_member(s, "output_dir", "");
    c.source_language = string_member(s, "source_language", "");
    // Empty is the one form for automatic detection, so "auto" is not written back at the next
    // save.
    if (c.source_language == "auto")
        c.source_language.clear();
    c.keep_lines = bool_member(s, "keep_lines");
    if (const auto extra = s.find("extra_targets"); extra != s.end() && extra->is_array()) {
        // Entries that are not strings are skipped; the others keep their order.
        for (const auto& label : *extra)
            if (label.is_string())
                c.extra_targets.push_back(label.get<std::string>());
    }
    return c;
}

std::string format_config(const Choices& c)
{
    // Keeps members in the order they are added; the plain json type would sort them by name.
    nlohmann::ordered_json out;
    out["language"] = c.language;
    out["target_lang"] = c.target_lang;
    out["opt_num4"] = c.options.num4;
    out["opt_num3"] = c.options.num3;
    out["opt_num2"] = c.options.num2;
    out["opt_clean"] = c.options.clean;
    // Waiting wins if both are set, since the two share one member.
    if (c.wait_on_block)
        out["on_block"] = "wait";
    else if (!c.on_block_engine.empty())
        out["on_block"] = c.on_block_engine;
    if (c.bilingual)
        out["bilingual"] = true;
    if (c.guess_encoding)
        out["source_encoding"] = "auto";
    if (c.engine != "google-web" && !c.engine.empty())
        out["engine"] = c.engine;
    // Pointers avoid copying the strings, and the order of the pairs is their order in the file.
    for (const auto& [name, value] : {std::pair{"libretranslate_url", &c.libretranslate_url},
                                      {"openai_url", &c.openai_url},
                                      {"openai_model", &c.openai_model},
                                      {"ollama_url", &c.ollama_url},
                                      {"ollama_model", &c.ollama_model},
                                      {"glossary", &c.glossary},
                                      {"input_folder", &c.input_folder},
                                      {"output_dir", &c.output_dir},
                                      {"source_language", &c.source_language}})
        if (!value->empty())
            out[name] = *value;
    if (c.parallel != 0)
        out["parallel"] = c.parallel;
    if (c.language_names)
        out["name_style"] = "language";
    if (c.keep_lines)
        out["keep_lines"] = true;
    if (!c.extra_targets.empty())
        out["extra_targets"] = c.extra_targets;
    // dump escapes exactly ", \, \b \t \n \f \r and other controls as lower-case \u00xx.
    return out.dump(2, ' ', false);
}

void save_config(const ConfigLocation& location, const Choices& choices,
                 std::string_view line_end) noexcept
{
    try {
        std::error_code ec;
        // The error is not looked at: the write is tried either way, and if it throws, the catch
        // below keeps this noexcept function from ending the program.
        fs::create_directories(location.dir, ec);
        files::write_text_file(location.file, format_config(choices), line_end);
    } catch (...) {
        // Settings that cannot be kept are simply not kept.
    }
}

} // namespace settings
