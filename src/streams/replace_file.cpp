#include "streams/replace_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "foundation/errors.h"

namespace tilomat {

namespace {

const char* const kCannotOpen = Text::ru("Не удалось создать/открыть файл:\n\n%s");

// Fails with the open error when something holds the target without sharing or it cannot be
// opened at all; a missing target is fine.
void check_replaceable(const std::string& file_name) {
    if (access(file_name.c_str(), F_OK) != 0) return;
    FileMemory existing(file_name, kOpenExisting, kGenericRead, 0, kShareNone);
}

// An empty file with a fresh name in the target's folder, with the permissions a newly created
// file would get.
std::string make_temporary_beside(const std::string& file_name) {
    std::string name = file_name + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) throw_error_with_name(kCannotOpen, file_name, "FMEM");
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return name;
}

}  // namespace

void replace_file(const std::string& file_name, const std::function<void(FileMemory&)>& write) {
    check_replaceable(file_name);
    const std::string temporary = make_temporary_beside(file_name);
    try {
        FileMemory file(temporary, kOpenExisting, kGenericRead | kGenericWrite,
                        kRandomAccess | kArchive, kShareNone);
        write(file);
        file.flush();
        file.close();
        if (std::rename(temporary.c_str(), file_name.c_str()) != 0) {
            throw_error_with_name(kCannotOpen, file_name, "FMEM");
        }
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
}

}  // namespace tilomat
