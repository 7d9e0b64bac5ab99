#include "platform/file_owner.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quarrow {

void TakeOwnerAndMode(const std::string& file, const std::string& model) noexcept {
    struct stat old {};
    if (::stat(model.c_str(), &old) != 0) return;
    // The owner first: giving one clears the set-user and set-group bits, which the
    // mode then puts back. Without the right to give the owner, the group alone
    // may still be given (to a group this user is in).
    if (::chown(file.c_str(), old.st_uid, old.st_gid) != 0)
        static_cast<void>(::chown(file.c_str(), static_cast<uid_t>(-1), old.st_gid));
    static_cast<void>(::chmod(file.c_str(), old.st_mode & 07777));
}

}  // namespace quarrow
