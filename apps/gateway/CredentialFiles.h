#pragma once

#include <string>

namespace Tesmora {
namespace Gateway {

// The password from the first line of `path` (a trailing "\r" or blanks
// dropped). False, with the reason in `error`, when the file cannot be read
// or its first line is empty.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error);

// A warning when every user of the machine may read `path`, which holds or
// leads to the broker's password; empty when only its owner and group may.
std::string ReadableByOthers(const std::string& path);

} // namespace Gateway
} // namespace Tesmora
