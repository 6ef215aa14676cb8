#include "streams/replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "foundation/errors.h"

namespace tilomat {

namespace {

const char* const kCannotOpen = Text::ru("Не удалось создать/открыть файл:\n\n%s");

// The X's are replaced with letters and digits. The word before them keeps the name apart
// from a user's own "tile.png.backup", which a resumed batch must not take for its leftover.
constexpr std::string_view kTemporarySuffix = ".tmp-XXXXXX";
constexpr size_t kTemporaryWord = kTemporarySuffix.size() - 6;

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;

std::string folder_of(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

// The file the name stands for: a symbolic link is followed to its end, so that the file it
// points to is replaced and the link stays. The last link may point to a file yet to be made.
std::string link_target(const std::string& file_name) {
    std::string name = file_name;
    std::vector<char> target(PATH_MAX);
    for (int links = 0; links < kMaxLinks; ++links) {
        struct stat info {};
        if (lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
        const ssize_t length = readlink(name.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) == target.size()) break;
        const std::string next(target.data(), static_cast<size_t>(length));
        name = next[0] == '/' ? next : folder_of(name) + next;
    }
    throw_error_with_name(kCannotOpen, file_name, "FMEM");
}

// Fails with the open error, naming the target, when something holds the target open (a
// source being read), it cannot be opened at all, or it is not ours to write: a read-only file
// was made so to be kept, and a rename would replace it all the same. A missing target is fine.
void check_replaceable(const std::string& target, const std::string& file_name) {
    if (access(target.c_str(), F_OK) != 0) return;
    try {
        FileMemory existing(target, kOpenExisting, kGenericRead, 0, kShareNone);
    } catch (const c_err_s&) {
        throw_error_with_name(kCannotOpen, file_name, "FMEM");
    }
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        throw_error_with_name(kCannotOpen, file_name, "FMEM");
    }
}

// The start of the temporary names for a file name (without folder): the name itself, cut so
// that the temporary name stays within the longest name a folder takes.
std::string_view temporary_stem(std::string_view name) {
    return name.substr(0, NAME_MAX - kTemporarySuffix.size());
}

// Creates the file of a name template ending in six X's, replacing them with letters and digits
// as mkstemp does. The file is made with 0666, so the kernel applies the umask (or the folder's
// default ACL) as to any new file: asking for the umask would mean setting it, for every thread.
int create_unique(std::string& name) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kAttempts = 100;
    const size_t first = name.size() - 6;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        uint8_t random[6];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        for (size_t i = 0; i < sizeof random; ++i)
            name[first + i] = kLetters[random[i] % kLetters.size()];
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the new file what the replaced one had: its owner and group where the process may (root
// may give both, an owner only a group of its own), then its permissions, which a change of
// owner may have cut.
void take_over(int fd, const std::string& target) {
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) return;
    if (fchown(fd, info.st_uid, info.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // Neither is ours to give: the file stays the process's own, as a new file would be.
    }
    fchmod(fd, info.st_mode & 07777);
}

// An empty file with a fresh name in the target's folder, with the target's owner and
// permissions. The name is the target's own, cut so that it stays within the longest name a
// folder takes.
std::string make_temporary_beside(const std::string& target, const std::string& file_name) {
    const std::string folder = folder_of(target);
    std::string name = folder + std::string(temporary_stem(target.substr(folder.size()))) +
                       std::string(kTemporarySuffix);
    const int fd = create_unique(name);
    if (fd < 0) throw_error_with_name(kCannotOpen, file_name, "FMEM");
    take_over(fd, target);
    close(fd);
    return name;
}

}  // namespace

void replace_file(const std::string& file_name, const std::function<void(FileMemory&)>& write) {
    PendingFile(file_name, write).put_in_place();
}

PendingFile::PendingFile(const std::string& file_name,
                         const std::function<void(FileMemory&)>& write)
    : file_name_(file_name), target_(link_target(file_name)) {
    check_replaceable(target_, file_name);
    temporary_ = make_temporary_beside(target_, file_name);
    try {
        FileMemory file(temporary_, kOpenExisting, kGenericRead | kGenericWrite,
                        kRandomAccess | kArchive, kShareNone);
        write(file);
        file.flush();
        file.close();
    } catch (...) {
        std::remove(temporary_.c_str());
        throw;
    }
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : file_name_(std::move(other.file_name_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})) {}

PendingFile::~PendingFile() {
    if (!temporary_.empty()) std::remove(temporary_.c_str());
}

void PendingFile::put_in_place() {
    const bool renamed = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!renamed) std::remove(temporary_.c_str());
    temporary_.clear();
    if (!renamed) throw_error_with_name(kCannotOpen, file_name_, "FMEM");
}

bool is_temporary_name(std::string_view name, std::string_view file_name) {
    const std::string_view stem = temporary_stem(file_name);
    if (name.size() != stem.size() + kTemporarySuffix.size() || !name.starts_with(stem)) {
        return false;
    }
    const std::string_view suffix = name.substr(stem.size());
    return suffix.starts_with(kTemporarySuffix.substr(0, kTemporaryWord)) &&
           std::all_of(suffix.begin() + kTemporaryWord, suffix.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

}  // namespace tilomat
