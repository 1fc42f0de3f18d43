/*
 * Reads one secret from a file's first line, dropping trailing blanks and carriage returns.
 */
#include "SecretFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace Tesmora {
namespace Apps {

bool ReadSecretFile(const std::string& path, const std::string& what, std::string& secret,
                    std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot read the " + what + " file: " + std::strerror(errno);
        return false;
    }
    std::string line;
    std::getline(file, line);
    // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased and reported empty.
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line.empty()) {
        error = path + ": the first line, the " + what + ", is empty";
        return false;
    }
    secret = line;
    return true;
}

} // namespace Apps
} // namespace Tesmora
