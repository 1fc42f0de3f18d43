#pragma once

#include "Options.h"

#include <map>
#include <string>

namespace Tesmora {
namespace Gateway {

// The halt file: the configured one, or "halt" in the cache folder.
std::string HaltFileOf(const Options& options);
// The trade adapter's "Risk.*" keys for the rules that are set, and the halt file.
void AddRiskConfigs(const Options& options, std::map<std::string, std::string>& configs);
// The rules set and the halt file, for the start-up line.
std::string DescribeRisk(const std::map<std::string, std::string>& configs);
// SIGUSR2 or a "halt" on NATS (`why`): creates the halt file; what to print.
std::string Halt(const Options& options, const std::string& why);
// --resume: removes the halt file; what to print, and whether it went.
std::string Resume(const Options& options, bool& ok);

} // namespace Gateway
} // namespace Tesmora
