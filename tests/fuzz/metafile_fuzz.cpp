// libFuzzer entry: every input is a container from outside.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/metafile_exercise.h"

namespace {

const std::string& scratch_file() {
    // One file a process, so that parallel fuzzing jobs do not share it.
    static const char* const folder = std::getenv("TMPDIR");
    static const std::string path = std::string(folder != nullptr ? folder : "/tmp") +
                                    "/tilomat-fuzz-" + std::to_string(getpid()) + ".mf";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tilomat::fuzzing::exercise_metafile({data, size}, scratch_file());
    return 0;
}
