#pragma once

#include <cstdint>
#include <string>

#include "streams/memory_object.h"
#include "streams/reused_reads.h"

namespace tilomat {

// Access rights, hints and sharing, as the callers name them.
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kSequentialScan = 0x08000000;
constexpr uint32_t kRandomAccess = 0x10000000;
constexpr uint32_t kArchive = 0x00000020;
constexpr uint32_t kShareNone = 0;
constexpr uint32_t kShareRead = 0x00000001;

// Open modes.
constexpr int32_t kOpenExisting = 0;
constexpr int32_t kCreateAlways = 1;
constexpr int32_t kOpenAlways = 2;

// A disk file as a memory object: lock brings the whole file into memory (a file opened for
// writing is mapped; one opened only for reading is copied into memory of its own, so that no
// other program can change or cut the bytes handed out: the thread's reused buffer while a
// ReusedReads lives on it), read and write go through that memory
// while it is there and through positioned I/O otherwise, resize sets the file's end. Only
// regular files are opened. A file opened without sharing holds an exclusive lock on it, so it
// cannot be opened again (by this process or another) until it is closed. One opened sharing
// reads holds a shared lock: others may read it the same way, but none may open it without
// sharing (as replacing it does) until every reader has closed it.
class FileMemory : public MemoryObject {
  public:
    FileMemory() = default;
    FileMemory(const std::string& name, int32_t mode, uint32_t access, uint32_t flags,
               uint32_t share);
    FileMemory(const FileMemory&) = delete;
    FileMemory& operator=(const FileMemory&) = delete;
    ~FileMemory() override;

    void open(const std::string& name, int32_t mode, uint32_t access, uint32_t flags,
              uint32_t share);
    void close();
    // Waits until the file's bytes are on the disk.
    void flush();

    bool valid() const override { return fd_ >= 0; }
    int32_t size() const override;
    void resize(int32_t size) override;
    uint8_t* lock() override;
    uint8_t* pin() override;
    void unlock() override;
    void read(void* destination, int32_t offset, int32_t count) override;
    void write(const void* source, int32_t offset, int32_t count) override;

    int32_t map_count() const { return map_count_; }

  private:
    void require_open() const;
    uint8_t* map_shared(int32_t n);
    uint8_t* read_private(int32_t n);
    void unmap();

    int fd_ = -1;
    uint32_t access_ = 0;
    int32_t map_count_ = 0;
    uint8_t* address_ = nullptr;
    size_t mapped_bytes_ = 0;
    ReadMemory copy_;  // the memory of a file read into memory of its own
};

}  // namespace tilomat
