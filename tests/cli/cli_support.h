#pragma once

// What the tests of tilomat-cli share: running it, and pictures to feed it.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace tilomat::testing {

struct CliRun {
    int status;
    std::string out, err;
};

// Runs the tool with the arguments, and with the environment variables ("NAME=value ...") given.
// The test's own locale variables are dropped first: the language is the environment's to choose,
// Russian (the C locale) unless it names another.
CliRun run_cli(const TempDir& dir, const std::string& args,
               const std::string& environment = "LANG=C");

// Starts the tool with the arguments and returns at once, its standard output and error going
// to the files name.out and name.err in dir.
pid_t start_cli(const TempDir& dir, const std::string& name, const std::vector<std::string>& args);

// Waits for a started tool to end; its wait status.
int wait_for(pid_t pid);

// A photo of 40 x 30 in some picture file format (an FFmpeg encoder's name), shifted by offset.
std::string photo(const char* encoder, int offset = 0);

}  // namespace tilomat::testing
