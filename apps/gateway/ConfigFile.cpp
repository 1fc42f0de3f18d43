/*
 * Checks a TOML configuration file against a CLI11 app, so that a mistake is reported with its
 * file and line. CheckConfigFile parses the file and hands its top table to CheckTable. CheckTable
 * visits each key, descends once into tables named after configurable subcommands, and offers the
 * nearest known name, by edit distance, for an unknown one. It asks Expectation whether each value
 * fits its option's type. ConfigFileArgument finds the path in the raw arguments, and
 * ExplainOptionError turns a CLI11 complaint about an option into the file line that set it.
 */
#include "ConfigFile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace Tesmora {
namespace Gateway {

namespace {

// Edits that turn one text into the other; typos are a few edits away.
size_t Distance(const std::string& a, const std::string& b) {
    // One-row Levenshtein distance: after pass i, row[j] is the distance between a's first i
    // characters and b's first j, and `diagonal` keeps the previous row's row[j - 1]; "prox-ip"
    // and "proxy-ip" are 1 apart.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Nearest(const std::string& name, const std::vector<std::string>& known) {
    std::string best;
    // npos stands above every distance; a tie keeps the earlier candidate.
    size_t bestDistance = std::string::npos;
    for (const std::string& candidate : known) {
        const size_t distance = Distance(name, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// The options a table of the file may set: every long name but --config,
// --help and --version.
std::vector<const CLI::Option*> FileOptions(const CLI::App& app) {
    return app.get_options([](const CLI::Option* option) {
        // Only options with a long name are kept, which lets FindOption and NamesOf index
        // get_lnames()[0] without a check.
        return option->get_configurable() && !option->get_lnames().empty() &&
               option->get_lnames()[0] != "help" && option->get_lnames()[0] != "version" &&
               option->get_lnames()[0] != "config";
    });
}

const CLI::Option* FindOption(const std::vector<const CLI::Option*>& options, const std::string& key) {
    for (const CLI::Option* option : options) {
        if (option->get_lnames()[0] == key) {
            return option;
        }
    }
    return nullptr;
}

std::vector<std::string> NamesOf(const std::vector<const CLI::Option*>& options) {
    std::vector<std::string> names;
    for (const CLI::Option* option : options) {
        names.push_back(option->get_lnames()[0]);
    }
    return names;
}

std::vector<const CLI::App*> Tables(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App* sub) { return sub->get_configurable(); });
}

bool IsIntegerText(const std::string& text) {
    // A sign counts only when something follows it, so "-" and "" are not integers while "+12" is.
    size_t at = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return at < text.size() && std::all_of(text.begin() + long(at), text.end(),
                                           [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool IsBooleanText(const std::string& text) {
    static const char* const words[] = {"true", "false", "1", "0", "yes", "no", "on", "off"};
    return std::any_of(std::begin(words), std::end(words), [&](const char* word) { return text == word; });
}

// What the option wants, in words, when the value cannot be it; empty when it can.
std::string Expectation(const CLI::Option& option, const toml::node& value) {
    // For a type name "INT:INT in [0 - 60]", kind is "INT" and bounds is " in [0 - 60]", which is
    // appended to the expectation.
    const std::string type = option.get_type_name();
    const std::string kind = type.substr(0, type.find(':'));
    const size_t range = type.find(" in ");
    const std::string bounds = range == std::string::npos ? std::string() : type.substr(range);
    const auto* text = value.as_string();
    // A flag takes no items on the command line; in the file it is true or false.
    if (option.get_items_expected_max() == 0 || kind == "BOOLEAN") {
        const bool fits = value.is_boolean() || (text != nullptr && IsBooleanText(text->get()));
        return fits ? std::string() : "true or false";
    }
    if (kind == "INT" || kind == "UINT") {
        // A number with a unit ("7d", "1GiB") is a text, which CLI11 reads.
        const bool units =
            type.find(" [UNIT]") != std::string::npos || type.find(":SIZE [") != std::string::npos;
        // With a unit any text fits and is left for CLI11 to read; without one a text fits only
        // when it is an integer, so "15" passes and "15s" does not.
        const bool fits = value.is_integer() || (text != nullptr && (units || IsIntegerText(text->get())));
        return fits ? std::string()
                    : (units ? "a whole number, or a text with its unit" : "a whole number") + bounds;
    }
    if (kind == "FLOAT") {
        return value.is_number() ? std::string() : "a number" + bounds;
    }
    // For text options an array fits only when the option takes more than one item and every
    // element is a string.
    if (value.is_array()) {
        const bool many = option.get_items_expected_max() > 1;
        const bool fits = many && value.as_array()->is_homogeneous(toml::node_type::string);
        return fits ? std::string() : many ? "a list of quoted texts" : "one quoted text";
    }
    // Any other scalar, a number included, passes here and is left for CLI11.
    return value.is_table() ? "a value, not a table" : std::string();
}

std::string Where(const std::string& path, const toml::source_region& region) {
    return path + ":" + std::to_string(region.begin.line);
}

// The file's line, for a hint about a syntax error.
std::string LineOf(const std::string& path, size_t number) {
    std::ifstream file(path);
    std::string line;
    for (size_t at = 0; at < number && std::getline(file, line); ++at) {
    }
    return line;
}

// An unquoted text reads as a broken number or boolean.
std::string SyntaxHint(const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return std::string();
    }
    const size_t start = line.find_first_not_of(" \t", equals + 1);
    if (start == std::string::npos) {
        return "; a key needs a value";
    }
    const char first = line[start];
    // A value starting with a letter other than true or false is taken for an unquoted text:
    // `proxy-ip = localhost` gives `; texts need double quotes: proxy-ip = "localhost"`.
    if (std::isalpha(static_cast<unsigned char>(first)) != 0 && line.compare(start, 4, "true") != 0 &&
        line.compare(start, 5, "false") != 0) {
        std::string value = line.substr(start);
        value.erase(value.find_last_not_of(" \t\r") + 1);
        return "; texts need double quotes: " + line.substr(0, start) + "\"" + value + "\"";
    }
    return std::string();
}

std::string CheckTable(const std::string& path, const toml::table& table, const CLI::App& app,
                       const std::string& prefix) {
    const std::vector<const CLI::Option*> options = FileOptions(app);
    std::vector<std::string> known = NamesOf(options);
    // Subcommand tables are looked for only at the top level; inside one, every key must be an
    // option.
    const std::vector<const CLI::App*> tables = prefix.empty() ? Tables(app) : std::vector<const CLI::App*>();
    for (const auto& [key, value] : table) {
        const std::string name(key.str());
        const CLI::App* sub = nullptr;
        for (const CLI::App* candidate : tables) {
            if (candidate->get_name() == name) {
                sub = candidate;
            }
        }
        // A subcommand's name with a table value is checked against that subcommand's options,
        // with "name." before its keys in messages; the first problem found ends the whole check.
        if (sub != nullptr && value.is_table()) {
            const std::string problem = CheckTable(path, *value.as_table(), *sub, name + ".");
            if (!problem.empty()) {
                return problem;
            }
            continue;
        }
        const CLI::Option* option = FindOption(options, name);
        if (option == nullptr) {
            // Tables are offered in brackets and an unknown table's name is bracketed too, so
            // "[tarde]" finds "[trade]" rather than a key.
            std::vector<std::string> candidates = known;
            for (const CLI::App* candidate : tables) {
                candidates.push_back("[" + candidate->get_name() + "]");
            }
            const std::string what = value.is_table() ? "unknown table [" + prefix + name + "]"
                                                      : "unknown key '" + prefix + name + "'";
            return Where(path, key.source()) + ": " + what + "; the nearest known " +
                   (value.is_table() ? "table is '" : "key is '") + prefix +
                   Nearest(value.is_table() ? "[" + name + "]" : name, candidates) + "'";
        }
        const std::string expected = Expectation(*option, value);
        if (!expected.empty()) {
            std::ostringstream shown;
            shown << toml::node_view<const toml::node>(value);
            return Where(path, key.source()) + ": " + prefix + name + " = " + shown.str() + ": expected " +
                   expected;
        }
    }
    return std::string();
}

} // namespace

std::string CheckConfigFile(const std::string& path, const CLI::App& app) {
    if (!std::ifstream(path).good()) {
        return path + ": cannot read the file";
    }
    try {
        const toml::table table = toml::parse_file(path);
        return CheckTable(path, table, app, std::string());
    } catch (const toml::parse_error& error) {
        const auto& at = error.source().begin;
        return path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
               ": TOML syntax error: " + std::string(error.description()) + SyntaxHint(LineOf(path, at.line));
    }
}

std::string ConfigFileArgument(int argc, const char* const* argv) {
    static const char flag[] = "--config";
    for (int at = 1; at < argc; ++at) {
        const char* argument = argv[at];
        if (std::strcmp(argument, flag) == 0 && at + 1 < argc) {
            return argv[at + 1];
        }
        // sizeof flag is 9, the length of "--config=", so the whole prefix is compared and the
        // path starts right after the '='.
        if (std::strncmp(argument, "--config=", sizeof flag) == 0) {
            return argument + sizeof flag;
        }
    }
    return std::string();
}

std::string ExplainOptionError(const std::string& path, const CLI::App& app, const std::string& complaint) {
    if (complaint.compare(0, 2, "--") != 0) {
        return std::string();
    }
    // The name runs up to the first ':' or space: "--proxy-port: bad value" gives "proxy-port".
    const std::string name = complaint.substr(2, complaint.find_first_of(": ") - 2);
    // The bare name at the top, then "table.name" in each subcommand table; the first one the file
    // sets is reported.
    std::vector<std::string> keys = {name};
    for (const CLI::App* table : Tables(app)) {
        keys.push_back(table->get_name() + "." + name);
    }
    try {
        const toml::table table = toml::parse_file(path);
        for (const std::string& key : keys) {
            const toml::node_view<const toml::node> node = table.at_path(key);
            if (node) {
                // Skips "--", the name and the two characters after it: for "--proxy-port: bad
                // value" that is 14 characters, leaving "bad value"; min keeps a short complaint
                // from throwing.
                return Where(path, node.node()->source()) + ": " + key + ": " +
                       complaint.substr(std::min(complaint.size(), name.size() + 4));
            }
        }
    } catch (const toml::parse_error&) {
    }
    return std::string();
}

} // namespace Gateway
} // namespace Tesmora
