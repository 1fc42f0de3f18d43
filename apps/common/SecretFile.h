#pragma once

#include <string>

namespace Tesmora {
namespace Apps {

// The secret on the first line of `path` (a trailing "\r" or blanks
// dropped), for options that name a file so that the secret stays off the
// command line. False, with the reason in `error`, when the file cannot be
// read or that line is empty; `what` names the secret in the reason.
bool ReadSecretFile(const std::string& path, const std::string& what, std::string& secret,
                    std::string& error);

} // namespace Apps
} // namespace Tesmora
