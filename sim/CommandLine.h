#pragma once

#include "sim/SimConfig.h"

#include <CLI/App.hpp>

namespace Tesmora {
namespace Sim {

// Declares the options of tesmora-simfront on app, read into config, which
// keeps its defaults for options not given:
//   --trade-port N  --market-port N  --address A  --tick-ms N  --seed N
//   --replay FILE  --replay-speed X
//   --account broker:user:password:balance  (repeatable; the given accounts
//   replace the default one)
// A value that is no number or out of range fails the parse.
void AddOptions(CLI::App& app, SimConfig& config);

} // namespace Sim
} // namespace Tesmora
