#include "CredentialFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace Tesmora {
namespace Gateway {

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot read the password file: " + std::strerror(errno);
        return false;
    }
    std::string line;
    std::getline(file, line);
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line.empty()) {
        error = path + ": the first line, the password, is empty";
        return false;
    }
    password = line;
    return true;
}

std::string ReadableByOthers(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IROTH) == 0) {
        return std::string();
    }
    return path +
           " is readable by every user of this machine, and it holds or names the broker's "
           "password: make it mode 0640, owner root and group tesmora (chmod 0640 " +
           path + ")";
}

} // namespace Gateway
} // namespace Tesmora
