// Installs the build into a staging prefix, as the package does, and runs what was installed.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/settings_location.h"
#include "support/avi_bytes.h"
#include "support/bmp_bytes.h"
#include "support/test_support.h"
#include "version.h"

namespace tilomat {
namespace {

using testing::read_file;
using testing::shell_quoted;
using testing::TempDir;
using testing::write_file;

namespace fs = std::filesystem;

// Runs a shell command with its output in the given file; the exit status.
int run(const std::string& command, const std::string& output) {
    const int status = std::system((command + " >" + shell_quoted(output) + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Installed : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string log = dir_.file("install.log");
        ASSERT_EQ(run(shell_quoted(TILOMAT_CMAKE) + " --install " +
                          shell_quoted(TILOMAT_BUILD_DIR) + " --prefix " + shell_quoted(prefix()),
                      log),
                  0)
            << read_file(log);
    }

    std::string prefix() const { return dir_.file("usr"); }
    std::string file(const std::string& name) const { return dir_.file(name); }

  private:
    TempDir dir_;
};

TEST_F(Installed, TheCommandLineToolMakesTilesFromEverySourceKind) {
    const std::string cli = prefix() + "/bin/tilomat-cli", out = file("out");
    ASSERT_TRUE(fs::exists(cli));
    EXPECT_EQ(run(shell_quoted(cli) + " --version", out), 0);
    EXPECT_EQ(read_file(out), std::string("tilomat-cli ") + kVersion + "\n");

    write_file(file("wall.bmp"), testing::bmp_bytes({.width = 24, .height = 16}));
    testing::AviSpec movie{.width = 24, .height = 16, .compression = testing::fourcc("cvid")};
    movie.frames = testing::cinepak_frames(24, 16, 2, 0, [](int32_t f, int32_t x, int32_t y) {
        return static_cast<uint32_t>((x * 10 + f) | (y * 15) << 8);
    });
    write_file(file("movie.avi"), testing::avi_bytes(movie));
    for (const char* source : {"wall.bmp", "movie.avi"}) {
        const std::string tile = file(std::string(source) + ".tile.bmp");
        EXPECT_EQ(run(shell_quoted(cli) + " --overlap-x 4 " + shell_quoted(file(source)) + " " +
                          shell_quoted(tile),
                      out),
                  0)
            << source << ": " << read_file(out);
        EXPECT_EQ(read_file(out), "Ширина:  20,  высота:  12,  размер:  0,6 кБ\n") << source;
        EXPECT_TRUE(fs::exists(tile)) << source;
    }
    EXPECT_TRUE(fs::exists(prefix() + "/share/man/man1/tilomat-cli.1.gz"));
    EXPECT_TRUE(fs::exists(prefix() + "/share/man/ru/man1/tilomat-cli.1.gz"));
}

// The long options a text names: "--" and a small letter, then letters and hyphens.
std::set<std::string> long_options(const std::string& text) {
    std::set<std::string> options;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        size_t end = at + 2;
        while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) ||
                                     (text[end] == '-' && end > at + 2))) {
            ++end;
        }
        if (end > at + 2) {
            options.insert(text.substr(at, end - at));
        }
    }
    return options;
}

// Both manual pages, English and Russian, describe every option the usage names.
TEST_F(Installed, BothManualPagesDescribeEveryOptionOfTheUsage) {
    const std::string usage = file("usage");
    ASSERT_EQ(run(shell_quoted(prefix() + "/bin/tilomat-cli") + " --help", usage), 0);
    const std::set<std::string> options = long_options(read_file(usage));
    ASSERT_GE(options.size(), 10u) << read_file(usage);
    for (const char* page :
         {"/share/man/man1/tilomat-cli.1.gz", "/share/man/ru/man1/tilomat-cli.1.gz"}) {
        const std::string out = file("page");
        ASSERT_EQ(run("gzip -dc " + shell_quoted(prefix() + page), out), 0) << page;
        // The page's source writes each hyphen of an option as "\\-".
        std::string source = read_file(out);
        for (size_t at = source.find("\\-"); at != std::string::npos; at = source.find("\\-", at)) {
            source.erase(at, 1);
        }
        const std::set<std::string> described = long_options(source);
        for (const std::string& name : options) {
            EXPECT_TRUE(described.contains(name)) << page << " lacks " << name;
        }
    }
}

// The menu entry passes the desktop-entry checker and is installed with the window program and
// its icons.
TEST_F(Installed, TheMenuEntryIsValid) {
    const std::string out = file("out");
    const std::string entry = prefix() + "/share/applications/tilomat.desktop";
    EXPECT_EQ(run("desktop-file-validate " + shell_quoted(entry), out), 0) << read_file(out);
    EXPECT_EQ(read_file(out), "");
    // "Open with" hands the program one file, for each kind of picture it opens.
    const std::string text = read_file(entry);
    EXPECT_NE(text.find("\nExec=tilomat %f\n"), std::string::npos);
    for (const char* type :
         {"image/bmp;", "image/png;", "image/jpeg;", "image/webp;", "image/tiff;", "image/gif;",
          "image/x-tga;", "image/x-portable-anymap;", "video/x-msvideo;"}) {
        EXPECT_NE(text.find(type), std::string::npos) << type;
    }
    EXPECT_TRUE(fs::exists(prefix() + "/bin/tilomat"));
    EXPECT_TRUE(fs::exists(entry));
    for (const char* size : {"16x16", "32x32", "48x48", "256x256"}) {
        EXPECT_TRUE(fs::exists(prefix() + "/share/icons/hicolor/" + size + "/apps/tilomat.png"))
            << size;
    }
}

// The installed window program keeps its settings in the user's configuration folder, not in
// the bin folder, even where it may write there; a portable copy keeps them beside itself.
TEST_F(Installed, TheWindowProgramKeepsItsSettingsInTheConfigurationHome) {
    setenv("XDG_CONFIG_HOME", file("config").c_str(), 1);
    EXPECT_EQ(settings_file_name(prefix() + "/bin/"), file("config/tilomat/tlmat.cfg"));

    fs::create_directories(file("portable"));
    EXPECT_EQ(settings_file_name(file("portable/")), file("portable/tlmat.cfg"));
}

}  // namespace
}  // namespace tilomat
