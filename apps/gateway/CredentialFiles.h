#pragma once

#include <string>

namespace Tesmora {
namespace Gateway {

// A warning when every user of the machine may read `path`, which holds or
// leads to the broker's password; empty when only its owner and group may.
std::string ReadableByOthers(const std::string& path);

} // namespace Gateway
} // namespace Tesmora
