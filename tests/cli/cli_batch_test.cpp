// Batches as job runners drive them: folders walked, shards on several processes, a batch
// stopped halfway and resumed, and the report a pipeline reads.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "cli_support.h"
#include "json_line.h"
#include "support/bmp_bytes.h"
#include "support/picture_files.h"

namespace tilomat {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::JsonObject;
using testing::read_file;
using testing::run_cli;
using testing::shell_quoted;
using testing::TempDir;
using testing::write_file;

// Every file below the folder by its path relative to it, with its bytes.
std::map<std::string, std::string> files_below(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).generic_string()] = read_file(entry.path());
        }
    }
    return files;
}

// The lines of a batch report, each of which must be a JSON object.
std::vector<JsonObject> report_lines(const std::string& path) {
    std::vector<JsonObject> lines;
    const std::string text = read_file(path);
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "an unfinished last line";
        if (end == std::string::npos) break;
        const auto line =
            testing::parse_json_line(std::string_view(text).substr(start, end - start));
        EXPECT_TRUE(line) << text.substr(start, end - start);
        if (line) lines.push_back(*line);
    }
    return lines;
}

// The tiles of the report's lines of one status, as paths relative to the folder.
std::set<std::string> tiles_with(const std::vector<JsonObject>& lines, const std::string& folder,
                                 const std::string& status) {
    std::set<std::string> tiles;
    for (const JsonObject& line : lines) {
        if (line.at("status") == status && line.at("output")) {
            tiles.insert(fs::relative(*line.at("output"), folder).generic_string());
        }
    }
    return tiles;
}

// A tree of small BMP photos, each different, in a few folders; the paths of their tiles.
constexpr int kPhotos = 32;

std::set<std::string> make_photo_tree(const std::string& folder) {
    const std::string folders[] = {"", "sub/", "sub/deeper/"};
    for (const std::string& below : folders)
        fs::create_directories(folder + "/" + below);
    std::set<std::string> tiles;
    for (int i = 0; i < kPhotos; ++i) {
        const std::string& below = folders[i % 3];
        const std::string name = std::string("p").append(std::to_string(i));
        std::string bmp = testing::bmp_bytes({.width = 48, .height = 36});
        for (size_t at = 54; at < bmp.size(); at += 7)
            bmp[at] = static_cast<char>(bmp[at] ^ (i * 13));
        write_file(folder + "/" + below + name + ".bmp", bmp);
        tiles.insert(below + name + ".bmp");
    }
    return tiles;
}

// The arguments of a batch over the photos with a report: the given options, then tiles of
// 560 x 460 (enough work for a batch to be caught halfway).
std::vector<std::string> batch_args(const std::string& tiles, const std::string& report,
                                    const std::string& photos,
                                    std::vector<std::string> options = {}) {
    options.insert(options.end(),
                   {"--width", "600", "--height", "500", "--overlap-x", "40", "--recursive",
                    "--report", report, "--output-dir", tiles, photos});
    return options;
}

// Runs a batch to its end; its exit status, or -1 when a signal ended it. What it printed is
// in dir's batch.out and batch.err.
int run_batch(const TempDir& dir, const std::vector<std::string>& args) {
    const int status = testing::wait_for(testing::start_cli(dir, "batch", args));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TilomatCliBatch, WalksFoldersMirrorsThemAndSkipsWhatIsNotAPicture) {
    TempDir dir;
    const std::string photos = dir.file("photos"), tiles = dir.file("photos/tiles");
    fs::create_directories(photos + "/a/b");
    fs::create_directories(photos + "/c");
    fs::create_directories(dir.file("extra"));
    write_file(photos + "/top.bmp", testing::bmp_bytes({.width = 40, .height = 30}));
    write_file(photos + "/a/sea.png", testing::photo("png"));
    write_file(photos + "/a/b/deep.jpg", testing::photo("mjpeg", 9));
    write_file(photos + "/a/b/notes.txt", "not a picture, only words");
    write_file(photos + "/c/broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut short");
    write_file(photos + "/c/twin.bmp", testing::bmp_bytes({.width = 40, .height = 30}));
    write_file(photos + "/c/twin.jpg", testing::photo("mjpeg"));
    write_file(dir.file("extra/solo.bmp"), testing::bmp_bytes({.width = 30, .height = 30}));
    const std::string args = "--overlap-x 12 --format png --recursive --report " +
                             shell_quoted(dir.file("r.jsonl")) + " --output-dir " +
                             shell_quoted(tiles) + " " + shell_quoted(photos) + " " +
                             shell_quoted(dir.file("extra/solo.bmp"));
    const CliRun run = run_cli(dir, args);
    EXPECT_EQ(run.status, 1) << run.err;  // the broken picture and the second twin fail
    EXPECT_EQ(run.out, "пропущен 1 файл, который не является изображением\n");

    const auto lines = report_lines(dir.file("r.jsonl"));
    EXPECT_EQ(lines.size(), 8u);
    std::map<std::string, JsonObject> by_source;
    for (const JsonObject& line : lines)
        by_source[fs::relative(line.at("source").value(), dir.path()).generic_string()] = line;
    const std::string not_a_picture = "not a picture";
    for (const auto& [source, status, output] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"photos/top.bmp", "made", "top.png"},
             {"photos/a/sea.png", "made", "a/sea.png"},
             {"photos/a/b/deep.jpg", "made", "a/b/deep.png"},
             {"photos/a/b/notes.txt", "skipped", ""},
             {"photos/c/broken.png", "failed", "c/broken.png"},
             {"photos/c/twin.bmp", "made", "c/twin.png"},
             {"photos/c/twin.jpg", "failed", "c/twin.png"},
             {"extra/solo.bmp", "made", "solo.png"}}) {
        ASSERT_TRUE(by_source.contains(source)) << source;
        const JsonObject& line = by_source[source];
        EXPECT_EQ(line.at("status"), status) << source;
        if (output.empty()) {
            EXPECT_EQ(line.at("output"), std::nullopt) << source;
            EXPECT_EQ(line.at("reason"), not_a_picture) << source;
        } else {
            EXPECT_EQ(line.at("output"), tiles + "/" + output) << source;
        }
        EXPECT_EQ(line.contains("error"), status == "failed") << source;
        EXPECT_TRUE(line.contains("milliseconds")) << source;
    }
    EXPECT_EQ(by_source["photos/c/broken.png"].at("error"), "Ошибка (IMG): Неверный формат");
    EXPECT_EQ(by_source["photos/c/twin.jpg"].at("error"),
              "у плитки источника " + photos + "/c/twin.bmp уже есть имя " + tiles + "/c/twin.png");
    const auto made = files_below(tiles);
    EXPECT_EQ(made.size(), 5u);
    // A mirrored tile is the tile the single form makes.
    const CliRun single = run_cli(dir, "--overlap-x 12 " + shell_quoted(photos + "/a/b/deep.jpg") +
                                           " " + shell_quoted(dir.file("deep.png")));
    EXPECT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(made.at("a/b/deep.png"), read_file(dir.file("deep.png")));

    // The output folder lies inside the walked folder: its tiles are never taken as sources.
    const CliRun again = run_cli(dir, "--skip-existing " + args);
    EXPECT_EQ(again.status, 1);
    const auto second = report_lines(dir.file("r.jsonl"));
    EXPECT_EQ(second.size(), 8u);
    EXPECT_EQ(tiles_with(second, tiles, "skipped").size(), 5u);  // up to date
    EXPECT_EQ(files_below(tiles), made);
}

// A damaged photo fails its source with the reason, in the report and in the exit status, and
// leaves no tile; so does one too large to make a tile of. The batch goes on with the others.
TEST(TilomatCliBatch, DamagedAndOversizedPhotosFailAndMakeNoTile) {
    TempDir dir;
    const std::string photos = dir.file("photos"), tiles = dir.file("tiles");
    fs::create_directories(photos);
    const std::string jpeg = testing::photo("mjpeg");
    write_file(photos + "/whole.jpg", jpeg);
    write_file(photos + "/cut.jpg", jpeg.substr(0, jpeg.size() / 3));
    write_file(photos + "/claims_more.jpg", testing::with_jpeg_size(jpeg, 11585, 11585));
    write_file(photos + "/huge.ppm", "P6\n30000 30000\n255\n" + std::string(300, 'x'));
    const std::string bad_format = "Ошибка (IMG): Неверный формат";
    const std::map<std::string, std::string> errors = {
        {"whole.jpg", ""},
        {"cut.jpg", bad_format},
        {"claims_more.jpg", bad_format},
        {"huge.ppm", "Ошибка (TILE): Слишком большая плитка: изображение больше 2 ГБ"}};
    const CliRun run =
        run_cli(dir, "--overlap-x 12 --recursive --report " + shell_quoted(dir.file("r.jsonl")) +
                         " --output-dir " + shell_quoted(tiles) + " " + shell_quoted(photos));
    EXPECT_EQ(run.status, 1) << run.err;
    const auto lines = report_lines(dir.file("r.jsonl"));
    ASSERT_EQ(lines.size(), errors.size());
    for (const JsonObject& line : lines) {
        const std::string name = fs::path(line.at("source").value()).filename();
        ASSERT_TRUE(errors.contains(name)) << name;
        const std::string& error = errors.at(name);
        EXPECT_EQ(line.at("status"), error.empty() ? "made" : "failed") << name;
        EXPECT_EQ(line.contains("error") ? line.at("error").value() : "", error) << name;
    }
    EXPECT_EQ(files_below(tiles).size(), 1u);
    EXPECT_TRUE(fs::exists(tiles + "/whole.bmp"));

    const CliRun single =
        run_cli(dir, shell_quoted(photos + "/cut.jpg") + " " + shell_quoted(dir.file("cut.bmp")));
    EXPECT_EQ(single.status, 1);
    EXPECT_EQ(single.err, bad_format + "\n");
    EXPECT_FALSE(fs::exists(dir.file("cut.bmp")));
}

// Four processes, each given one shard, make together exactly the tiles of the whole batch,
// each tile once; a shard is the same wherever the folder lies.
TEST(TilomatCliBatch, FourShardsMakeTheTilesOfOneRun) {
    TempDir dir;
    const std::set<std::string> expected = make_photo_tree(dir.file("photos"));
    ASSERT_EQ(
        run_batch(dir, batch_args(dir.file("all"), dir.file("all.jsonl"), dir.file("photos"))), 0)
        << read_file(dir.file("batch.err"));
    const auto all = files_below(dir.file("all"));
    ASSERT_EQ(all.size(), expected.size());

    std::vector<pid_t> shards;
    const auto shard_report = [&](int k) {
        return dir.file("shard" + std::to_string(k) + ".jsonl");
    };
    for (int k = 0; k < 4; ++k) {
        shards.push_back(
            testing::start_cli(dir, "shard" + std::to_string(k),
                               batch_args(dir.file("sharded"), shard_report(k), dir.file("photos"),
                                          {"--shard", std::to_string(k) + "/4"})));
    }
    std::map<std::string, int> made_by;
    size_t lines = 0;
    for (int k = 0; k < 4; ++k) {
        const int status = testing::wait_for(shards[static_cast<size_t>(k)]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "shard " << k;
        const auto report = report_lines(shard_report(k));
        lines += report.size();
        const auto made = tiles_with(report, dir.file("sharded"), "made");
        EXPECT_FALSE(made.empty()) << "shard " << k;
        EXPECT_EQ(made.size(), report.size()) << "shard " << k;
        for (const std::string& tile : made)
            ++made_by[tile];
    }
    EXPECT_EQ(lines, expected.size());
    EXPECT_EQ(made_by.size(), expected.size());
    for (const auto& [tile, times] : made_by)
        EXPECT_EQ(times, 1) << tile;
    EXPECT_EQ(files_below(dir.file("sharded")), all);

    // The same shard of the folder moved elsewhere holds the same files.
    fs::rename(dir.file("photos"), dir.file("moved"));
    EXPECT_EQ(run_batch(dir, batch_args(dir.file("moved-tiles"), dir.file("moved.jsonl"),
                                        dir.file("moved"), {"--shard", "2/4"})),
              0);
    EXPECT_EQ(tiles_with(report_lines(dir.file("moved.jsonl")), dir.file("moved-tiles"), "made"),
              tiles_with(report_lines(shard_report(2)), dir.file("sharded"), "made"));
}

// A batch stopped halfway, by Ctrl+C, a job runner's SIGTERM or a killed node, and run again
// with --skip-existing ends with every tile made exactly once, and no temporary file.
TEST(TilomatCliBatch, AStoppedBatchResumesWhereItStopped) {
    TempDir dir;
    const std::set<std::string> expected = make_photo_tree(dir.file("photos"));
    ASSERT_EQ(
        run_batch(dir, batch_args(dir.file("all"), dir.file("all.jsonl"), dir.file("photos"))), 0);
    const auto all = files_below(dir.file("all"));

    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string tiles = dir.file("tiles" + std::to_string(signal));
        const std::string report = tiles + ".jsonl";
        // What an earlier killed run left: a temporary of one tile, and a file that only looks
        // like one.
        fs::create_directories(tiles + "/sub");
        write_file(tiles + "/sub/p1.bmp.tmp-Zq81xA", "half a tile");
        write_file(tiles + "/sub/p1.bmp.bak", "a file of the user's");
        const pid_t pid = testing::start_cli(
            dir, "stopped", batch_args(tiles, report, dir.file("photos"), {"--jobs", "2"}));
        // Stop it once a few tiles are done.
        int status = 0;
        for (std::string text; std::count(text.begin(), text.end(), '\n') < 3;
             text = read_file(report)) {
            ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the batch ended before its stop";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(pid, signal);
        status = testing::wait_for(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;

        // Every tile there is whole; after a signal that could be caught there is nothing else,
        // and the report names each tile made.
        std::map<std::string, struct stat> before;
        const auto lines = report_lines(report);
        EXPECT_LT(lines.size(), expected.size());
        for (const auto& [name, bytes] : files_below(tiles)) {
            if (name == "sub/p1.bmp.bak" || (signal == SIGKILL && !expected.contains(name))) {
                continue;
            }
            EXPECT_TRUE(name == "sub/p1.bmp.tmp-Zq81xA" || all.contains(name)) << name;
            if (!all.contains(name)) continue;
            EXPECT_EQ(bytes, all.at(name)) << name;
            stat((tiles + "/" + name).c_str(), &before[name]);
        }
        if (signal != SIGKILL) {
            EXPECT_EQ(tiles_with(lines, tiles, "made").size(), before.size());
            EXPECT_NE(read_file(dir.file("stopped.err"))
                          .find("tilomat-cli: остановлено: обработано источников: "),
                      std::string::npos);
        }

        EXPECT_EQ(run_batch(dir, batch_args(tiles, report, dir.file("photos"),
                                            {"--skip-existing", "--jobs", "3"})),
                  0)
            << read_file(dir.file("batch.err"));
        auto after = files_below(tiles);
        EXPECT_EQ(after.erase("sub/p1.bmp.bak"), 1u);
        EXPECT_EQ(after, all);  // whole tiles, and no temporary file
        const auto again = report_lines(report);
        EXPECT_EQ(again.size(), expected.size());
        std::set<std::string> kept;
        for (const auto& [name, was] : before) {
            kept.insert(name);
            struct stat now {};
            stat((tiles + "/" + name).c_str(), &now);
            EXPECT_EQ(now.st_ino, was.st_ino) << name << " was made again";
            EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec) << name << " was made again";
        }
        EXPECT_EQ(tiles_with(again, tiles, "skipped"), kept);
        std::set<std::string> made = tiles_with(again, tiles, "made");
        EXPECT_EQ(made.size() + kept.size(), expected.size());
        made.merge(kept);
        EXPECT_EQ(made, expected);
    }
}

TEST(TilomatCliBatch, AWrongShardIsAUsageErrorAndMakesNothing) {
    TempDir dir;
    make_photo_tree(dir.file("photos"));
    for (const char* shard : {"4/4", "1/0", "x/4", "-1/4", "1/4/2"}) {
        EXPECT_EQ(run_batch(dir, batch_args(dir.file("tiles"), dir.file("r.jsonl"),
                                            dir.file("photos"), {"--shard", shard})),
                  1)
            << shard;
        const std::string err = read_file(dir.file("batch.err"));
        EXPECT_EQ(err.rfind("tilomat-cli: --shard", 0), 0u) << err;
        EXPECT_NE(err.find("Использование: tilomat-cli"), std::string::npos) << shard;
        EXPECT_FALSE(fs::exists(dir.file("tiles"))) << shard;
        EXPECT_FALSE(fs::exists(dir.file("r.jsonl"))) << shard;
    }
}

// The lines of a report by their sources, each relative to the folder.
std::map<std::string, JsonObject> by_source(const std::vector<JsonObject>& lines,
                                            const std::string& folder) {
    std::map<std::string, JsonObject> sources;
    for (const JsonObject& line : lines)
        sources[fs::relative(line.at("source").value(), folder).generic_string()] = line;
    return sources;
}

// In a walked tree, a file named as a picture that no reader takes is a damaged picture; a
// file of any other name is skipped, and so is a link to nothing, each said and counted.
TEST(TilomatCliBatch, AWalkTellsDamagedPicturesFromStrayFilesAndDanglingLinks) {
    TempDir dir;
    const std::string photos = dir.file("photos");
    fs::create_directories(photos + "/sub");
    write_file(photos + "/good.bmp", testing::bmp_bytes({.width = 40, .height = 30}));
    write_file(photos + "/photo.jpg", "");
    write_file(photos + "/sub/scan.TIFF", "not a picture at all, only words");
    write_file(photos + "/notes.txt", "not a picture at all, only words");
    write_file(photos + "/README", "");
    fs::create_symlink("nowhere.bmp", photos + "/gone.bmp");
    fs::create_symlink("../nowhere", photos + "/sub/gone");
    const CliRun run = run_cli(
        dir, "--overlap-x 5 --recursive --report " + shell_quoted(dir.file("r.jsonl")) +
                 " --output-dir " + shell_quoted(dir.file("tiles")) + " " + shell_quoted(photos));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out,
              "пропущено файлов, которые не являются изображениями: 2\n"
              "пропущено висячих ссылок: 2\n");
    auto lines = by_source(report_lines(dir.file("r.jsonl")), photos);
    EXPECT_EQ(lines.size(), 7u);
    const struct {
        const char* source;
        const char* status;
        const char* reason;
    } cases[] = {
        {"good.bmp", "made", nullptr},
        {"photo.jpg", "failed", nullptr},
        {"sub/scan.TIFF", "failed", nullptr},
        {"notes.txt", "skipped", "not a picture"},
        {"README", "skipped", "not a picture"},
        {"gone.bmp", "skipped", "dangling link"},
        {"sub/gone", "skipped", "dangling link"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(lines.contains(c.source)) << c.source;
        const JsonObject& line = lines[c.source];
        EXPECT_EQ(line.at("status"), c.status) << c.source;
        if (c.reason != nullptr) {
            EXPECT_EQ(line.at("reason"), c.reason) << c.source;
            EXPECT_EQ(line.at("output"), std::nullopt) << c.source;
        }
        if (std::string(c.status) == "failed") {
            const std::string path = photos + "/" + c.source;
            EXPECT_EQ(line.at("error"),
                      "Ошибка (IMGLD): Не удалось установить тип файла:\n\n" + path);
            EXPECT_NE(run.err.find(path + ": Ошибка (IMGLD)"), std::string::npos) << run.err;
        }
    }
    EXPECT_EQ(files_below(dir.file("tiles")).size(), 1u);
}

// A file found by walking is read as the file it is, whatever its name holds, and its tile
// keeps the whole name.
TEST(TilomatCliBatch, WalkedNamesAreFilePathsAndTheirTilesKeepThem) {
    TempDir dir;
    const std::string photo = testing::bmp_bytes({.width = 40, .height = 30});
    fs::create_directories(dir.file("photos"));
    const std::string names[] = {"two\\\\back.bmp", "back\\slash.bmp", "::IMAGES#MON.bmp",
                                 std::string(120, 'l') + "/" + std::string(150, 'n') + ".bmp"};
    for (const std::string& name : names) {
        fs::create_directories(fs::path(dir.file("photos/" + name)).parent_path());
        write_file(dir.file("photos/" + name), photo);
    }
    write_file(dir.file("plain.bmp"), photo);
    ASSERT_EQ(run_cli(dir, "--overlap-x 5 " + shell_quoted(dir.file("plain.bmp")) + " " +
                               shell_quoted(dir.file("plain-tile.bmp")))
                  .status,
              0);
    const CliRun run =
        run_cli(dir, "--overlap-x 5 --recursive --output-dir " + shell_quoted(dir.file("tiles")) +
                         " " + shell_quoted(dir.file("photos")));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto tiles = files_below(dir.file("tiles"));
    EXPECT_EQ(tiles.size(), std::size(names));
    for (const std::string& name : names) {
        ASSERT_TRUE(tiles.contains(name)) << name;
        EXPECT_EQ(tiles.at(name), read_file(dir.file("plain-tile.bmp"))) << name;
    }
}

// A resource or chunk name that climbs out of folders gives a tile in the output folder, and
// its error names it.
TEST(TilomatCliBatch, NamesThatClimbStayInTheOutputFolder) {
    TempDir dir;
    const std::string out = dir.file("deep/out");
    for (const std::string source : {"::PNG#../../escaped/x", "::PNG#..", "::IMAGES#../MON"}) {
        const CliRun run =
            run_cli(dir, "--output-dir " + shell_quoted(out) + " --report " +
                             shell_quoted(dir.file("r.jsonl")) + " " + shell_quoted(source));
        EXPECT_EQ(run.status, 1) << source;
        EXPECT_EQ(run.err.rfind(source + ": ", 0), 0u) << run.err;
        const auto lines = report_lines(dir.file("r.jsonl"));
        ASSERT_EQ(lines.size(), 1u) << source;
        const auto output = lines[0].at("output");
        ASSERT_TRUE(output) << source;
        EXPECT_EQ(fs::path(*output).parent_path(), fs::path(out)) << source;
    }
    EXPECT_FALSE(fs::exists(dir.file("escaped")));
    EXPECT_FALSE(fs::exists(dir.file("deep/escaped")));
    EXPECT_EQ(files_below(dir.file("deep")).size(), 0u);
}

// A report name that would destroy a file is a usage error, and nothing is written.
TEST(TilomatCliBatch, AReportThatWouldDestroyAFileIsRefused) {
    TempDir dir;
    const std::string photo = testing::bmp_bytes({.width = 40, .height = 30});
    fs::create_directories(dir.file("photos/sub"));
    write_file(dir.file("photos/a.bmp"), photo);
    write_file(dir.file("photos/sub/b.bmp"), photo);
    write_file(dir.file("notes.txt"), "my notes\n{\"source\": \"x\"}\n");
    const std::string a = shell_quoted(dir.file("photos/a.bmp"));
    const std::string folder = shell_quoted(dir.file("photos"));
    const struct {
        const char* name;
        std::string report, sources, refusal;
    } cases[] = {
        // The report's own name forgotten: the first source is taken for it.
        {"a source", a, a, "это один из источников"},
        {"a source by another path", shell_quoted(dir.file("photos/sub/../a.bmp")), a,
         "это один из источников"},
        {"a container's file", a, shell_quoted(dir.file("photos/a.bmp") + "\\\\\\\\PIC"),
         "это один из источников"},
        {"in a walked folder", shell_quoted(dir.file("photos/sub/r.jsonl")),
         "--recursive " + folder, "файл лежит в папке источников"},
        {"a file of the user's", shell_quoted(dir.file("notes.txt")), a,
         "файл уже есть, и это не отчёт tilomat-cli"},
    };
    for (const auto& c : cases) {
        const auto before = files_below(dir.path());
        const CliRun run = run_cli(dir, "--report " + c.report + " --output-dir " +
                                            shell_quoted(dir.file("tiles")) + " " + c.sources);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err.rfind("tilomat-cli: --report ", 0), 0u) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.refusal), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find("Использование: tilomat-cli"), std::string::npos) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_FALSE(fs::exists(dir.file("tiles"))) << c.name;
        auto after = files_below(dir.path());
        after.erase("stdout");
        after.erase("stderr");
        auto was = before;
        was.erase("stdout");
        was.erase("stderr");
        EXPECT_EQ(after, was) << c.name;
    }
    // A report of an earlier batch, an empty file and the output folder are fine to write to.
    write_file(dir.file("empty.jsonl"), "");
    for (const std::string& report :
         {dir.file("empty.jsonl"), dir.file("empty.jsonl"), dir.file("photos/tiles/r.jsonl")}) {
        const CliRun run =
            run_cli(dir, "--recursive --report " + shell_quoted(report) + " --output-dir " +
                             shell_quoted(dir.file("photos/tiles")) + " " + folder);
        EXPECT_EQ(run.status, 0) << report << ": " << run.err;
        EXPECT_EQ(report_lines(report).size(), 2u) << report;
    }
}

// --skip-existing keeps a tile file only: whatever else has a tile's name fails its source, and
// stays as it was.
TEST(TilomatCliBatch, SkipExistingKeepsOnlyTiles) {
    TempDir dir;
    fs::create_directories(dir.file("photos"));
    const char* sources[] = {"folder", "words", "fifo", "tile", "png"};
    for (const char* name : sources) {
        write_file(dir.file("photos/" + std::string(name) + ".bmp"),
                   testing::bmp_bytes({.width = 40, .height = 30}));
    }
    const std::string tiles = dir.file("tiles");
    const auto batch = [&] {
        return run_cli(dir, "--overlap-x 5 --skip-existing --report " +
                                shell_quoted(dir.file("r.jsonl")) + " --output-dir " +
                                shell_quoted(tiles) + " --recursive " +
                                shell_quoted(dir.file("photos")));
    };
    ASSERT_EQ(batch().status, 0);
    // Made after their sources, and then taken by other things.
    fs::remove(tiles + "/folder.bmp");
    fs::create_directories(tiles + "/folder.bmp");
    write_file(tiles + "/words.bmp", "my own words");
    fs::remove(tiles + "/fifo.bmp");
    ASSERT_EQ(mkfifo((tiles + "/fifo.bmp").c_str(), 0600), 0);
    write_file(tiles + "/png.bmp", testing::photo("png"));
    const CliRun run = batch();
    EXPECT_EQ(run.status, 1);
    auto lines = by_source(report_lines(dir.file("r.jsonl")), dir.file("photos"));
    const struct {
        const char* source;
        const char* status;
        const char* error;
    } cases[] = {
        {"folder.bmp", "failed", "под именем плитки %s лежит не файл"},
        {"fifo.bmp", "failed", "под именем плитки %s лежит не файл"},
        {"words.bmp", "failed", "под именем плитки %s лежит файл, который не является плиткой"},
        {"png.bmp", "failed", "под именем плитки %s лежит файл, который не является плиткой"},
        {"tile.bmp", "skipped", nullptr},
    };
    for (const auto& c : cases) {
        const JsonObject& line = lines[c.source];
        EXPECT_EQ(line.at("status"), c.status) << c.source;
        if (c.error == nullptr) continue;
        std::string error = c.error;
        error.replace(error.find("%s"), 2, tiles + "/" + c.source);
        EXPECT_EQ(line.at("error"), error) << c.source;
    }
    EXPECT_TRUE(fs::is_directory(tiles + "/folder.bmp"));
    EXPECT_EQ(read_file(tiles + "/words.bmp"), "my own words");
    EXPECT_TRUE(fs::is_fifo(tiles + "/fifo.bmp"));
}

}  // namespace
}  // namespace tilomat
