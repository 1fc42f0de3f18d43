#pragma once

#include "Options.h"

#include <string>

namespace Tesmora {
namespace Gateway {

// Whether the proxies may start as configured. Anyone who reaches an open
// proxy trades the firm's account, so one that listens beyond loopback and
// checks no password starts only when the operator says so
// (--allow-open-proxy). Empty when they may start, else why not and what to do.
std::string RefusedExposure(const Options& options);

// One line on whom the proxies let in, for the operator; never a secret.
std::string WhoGetsIn(const Options& options);

} // namespace Gateway
} // namespace Tesmora
