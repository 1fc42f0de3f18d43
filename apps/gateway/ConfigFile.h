#pragma once

#include <CLI/App.hpp>

#include <string>

namespace Tesmora {
namespace Gateway {

// The TOML file given with --config, checked before the options read it:
// syntax, keys the gateway knows (a table is a subcommand's options) and what
// each value must be. Empty when sound; otherwise one message that names the
// file, the line and what to write instead.
std::string CheckConfigFile(const std::string& path, const CLI::App& app);

// The file --config names on the command line; empty when none.
std::string ConfigFileArgument(int argc, const char* const* argv);

// An option's complaint ("--name: ...") about a value the file gave, with the
// file and the line; empty when the file does not set that option.
std::string ExplainOptionError(const std::string& path, const CLI::App& app, const std::string& complaint);

} // namespace Gateway
} // namespace Tesmora
