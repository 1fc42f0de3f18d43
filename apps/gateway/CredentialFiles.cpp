/*
 * Warns when a credential file's mode lets any user read it; a file that cannot be stat'ed, or
 * lacks the other-read bit, gives no warning.
 */
#include "CredentialFiles.h"

#include <sys/stat.h>

namespace Tesmora {
namespace Gateway {

std::string ReadableByOthers(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IROTH) == 0) {
        return std::string();
    }
    return path +
           " is readable by every user of this machine, and it holds or names a password, "
           "token or key: make it mode 0640, owner root and group tesmora (chmod 0640 " +
           path + ")";
}

} // namespace Gateway
} // namespace Tesmora
