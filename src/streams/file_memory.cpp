#include "streams/file_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "foundation/errors.h"
#include "streams/regular_file.h"

namespace tilomat {

namespace {

const char* const kMemTag = "MEM";

[[noreturn]] void misuse() {
    throw_error(Text::ru("Некорректная работа с объектом памяти"), kMemTag);
}

int open_flags(int32_t mode, uint32_t access) {
    int flags = 0;
    const bool reads = (access & kGenericRead) != 0;
    const bool writes = (access & kGenericWrite) != 0;
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    // Creation never truncates here: an existing file is cut only once it is locked as ours.
    if (mode != kOpenExisting) flags |= O_CREAT;
    return flags;
}

void throw_errno_code(int code) {
    throw_system_code(static_cast<SystemCode>(code));
}

// Repeats a positioned read or write until count bytes are moved; false when the file ends
// (or takes no more) first. A failed call throws its system error.
template <typename Transfer>
bool transfer_all(int32_t count, Transfer transfer) {
    const auto total = static_cast<size_t>(count);
    for (size_t done = 0; done < total;) {
        const ssize_t moved = transfer(done, total - done);
        if (moved < 0) {
            if (errno == EINTR) continue;
            throw_system_error();
        }
        if (moved == 0) return false;
        done += static_cast<size_t>(moved);
    }
    return true;
}

}  // namespace

FileMemory::FileMemory(const std::string& name, int32_t mode, uint32_t access, uint32_t flags,
                       uint32_t share) {
    open(name, mode, access, flags, share);
}

FileMemory::~FileMemory() {
    try {
        close();
    } catch (...) {
        // Closing a descriptor cannot be retried; the destructor must not throw.
    }
}

void FileMemory::open(const std::string& name, int32_t mode, uint32_t access, uint32_t flags,
                      uint32_t share) {
    close();
    if (mode != kOpenExisting && mode != kCreateAlways && mode != kOpenAlways) misuse();
    const char* const cannot_open = Text::ru("Не удалось создать/открыть файл:\n\n%s");
    const int fd = open_regular_file(name, open_flags(mode, access));
    if (fd < 0) throw_error_with_name(cannot_open, name, "FMEM");
    const int lock = share == kShareNone ? LOCK_EX : LOCK_SH;
    const bool refused =
        flock(fd, lock | LOCK_NB) != 0 || (mode == kCreateAlways && ftruncate(fd, 0) != 0);
    if (refused) {
        ::close(fd);
        throw_error_with_name(cannot_open, name, "FMEM");
    }
    if ((flags & kSequentialScan) != 0) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if ((flags & kRandomAccess) != 0) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    fd_ = fd;
    access_ = access;
    map_count_ = 0;
}

void FileMemory::close() {
    if (fd_ < 0) return;
    unmap();
    const int fd = fd_;
    fd_ = -1;
    // Closing releases the lock with the descriptor.
    if (::close(fd) != 0) throw_system_error();
}

void FileMemory::flush() {
    require_open();
    const bool mapped_file = address_ != nullptr && (access_ & kGenericWrite) != 0;
    if (mapped_file && msync(address_, mapped_bytes_, MS_SYNC) != 0) throw_system_error();
    if (fdatasync(fd_) != 0) throw_system_error();
}

void FileMemory::require_open() const {
    if (fd_ < 0) misuse();
}

int32_t FileMemory::size() const {
    if (fd_ < 0) return 0;
    // While locked the bytes are those taken at the first lock, whatever the file does since.
    if (map_count_ > 0) return static_cast<int32_t>(mapped_bytes_);
    struct stat info {};
    if (fstat(fd_, &info) != 0) throw_system_error();
    // The container addresses bytes with signed 32-bit offsets.
    if (info.st_size > std::numeric_limits<int32_t>::max()) throw_system_code(EFBIG);
    return static_cast<int32_t>(info.st_size);
}

void FileMemory::resize(int32_t size) {
    require_open();
    if (map_count_ > 0) throw_error(Text::ru("Попытка изменить заблокированный объект"), kMemTag);
    if (size < 0) throw_system_code(EINVAL);
    if (ftruncate(fd_, size) != 0) throw_system_error();
}

uint8_t* FileMemory::lock() {
    require_open();
    if (map_count_ == 0) {
        if ((access_ & kGenericRead) == 0) misuse();
        const int32_t n = size();
        address_ = nullptr;
        mapped_bytes_ = 0;
        if (n > 0) {
            address_ = (access_ & kGenericWrite) != 0 ? map_shared(n) : read_private(n);
            mapped_bytes_ = static_cast<size_t>(n);
        }
    }
    ++map_count_;
    return address_;
}

// A file we write is mapped, so the bytes written land in it.
uint8_t* FileMemory::map_shared(int32_t n) {
    // Reserve the blocks first, so that a full disk fails here instead of as a fault when a
    // written page is flushed.
    if (const int code = posix_fallocate(fd_, 0, n); code != 0) throw_errno_code(code);
    void* p = mmap(nullptr, static_cast<size_t>(n), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) throw_system_error();
    return static_cast<uint8_t*>(p);
}

// A file we only read is copied into memory of our own. Our lock is advisory: another program
// may still rewrite or cut the file, and a mapping of it would then fault on the lost pages.
uint8_t* FileMemory::read_private(int32_t n) {
    ReadMemory memory = ReadMemory::take(static_cast<size_t>(n));
    try {
        const bool whole = transfer_all(n, [&](size_t done, size_t left) {
            return pread(fd_, memory.address + done, left, static_cast<off_t>(done));
        });
        if (!whole) throw_error(Text::ru("Не удалось прочитать данные"), kMemTag);
        memory.seal();
    } catch (...) {
        memory.give_back();
        throw;
    }
    copy_ = memory;
    return copy_.address;
}

uint8_t* FileMemory::pin() {
    require_open();
    if (map_count_ == 0) lock();
    return address_;
}

void FileMemory::unlock() {
    if (fd_ < 0 || map_count_ == 0) return;
    if (map_count_ == 1) {
        unmap();
    } else {
        --map_count_;
    }
}

void FileMemory::unmap() {
    if (map_count_ == 0) return;
    map_count_ = 0;
    if (copy_.address != nullptr) {
        address_ = nullptr;
        copy_.give_back();
    } else if (address_ != nullptr) {
        void* p = address_;
        address_ = nullptr;
        if (munmap(p, mapped_bytes_) != 0) throw_system_error();
    }
}

void FileMemory::read(void* destination, int32_t offset, int32_t count) {
    require_open();
    if (!range_within(offset, count, size()))
        throw_error(Text::ru("Не удалось прочитать данные"), kMemTag);
    // An empty file is never mapped: it has no address.
    if (count == 0) return;
    if (map_count_ > 0) {
        std::memcpy(destination, address_ + offset, static_cast<size_t>(count));
        return;
    }
    auto* to = static_cast<uint8_t*>(destination);
    const bool whole = transfer_all(count, [&](size_t done, size_t left) {
        return pread(fd_, to + done, left, static_cast<off_t>(offset) + static_cast<off_t>(done));
    });
    if (!whole) throw_error(Text::ru("Не удалось прочитать данные"), kMemTag);
}

void FileMemory::write(const void* source, int32_t offset, int32_t count) {
    require_open();
    if (offset < 0 || count < 0 || int64_t{offset} + count > std::numeric_limits<int32_t>::max()) {
        throw_error(Text::ru("Не удалось записать данные"), kMemTag);
    }
    if (offset + count > size()) resize(offset + count);
    if (count == 0) return;
    if (map_count_ > 0) {
        // A read-only mapping cannot take the bytes.
        if ((access_ & kGenericWrite) == 0) misuse();
        std::memcpy(address_ + offset, source, static_cast<size_t>(count));
        return;
    }
    const auto* from = static_cast<const uint8_t*>(source);
    const bool whole = transfer_all(count, [&](size_t done, size_t left) {
        return pwrite(fd_, from + done, left,
                      static_cast<off_t>(offset) + static_cast<off_t>(done));
    });
    if (!whole) throw_error(Text::ru("Не удалось записать данные"), kMemTag);
}

}  // namespace tilomat
