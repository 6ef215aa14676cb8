#include "streams/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tilomat {

int open_regular_file(const std::string& name, int flags) {
    struct stat info {};
    // Opening some devices acts on them (a terminal, a tape drive), so look before opening.
    if (stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Without O_NONBLOCK a FIFO put in the file's place meanwhile would wait for a writer.
    const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    const int status = fcntl(fd, F_GETFL);
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!regular || status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int code = regular ? errno : EINVAL;
        ::close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

}  // namespace tilomat
