// Plays a 640 x 480 Cinepak AVI at 30 frames per second in the viewer for 10 seconds, as the user
// would after pressing play, and reports the frames due, the frames the timer advanced, the
// frames painted, and the processor time of the GUI thread and of the timer's thread.
// Usage: playback_bench [seconds, default 10]; the Qt platform is the environment's.

#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cinepak_clip.h"
#include "display/image_viewer.h"
#include "images/image_loader.h"
#include "raster/pixel_format.h"
#include "window/message_loop.h"
#include "window/platform_services.h"
#include "window/styles.h"

namespace tilomat {
namespace {

constexpr int32_t kRate = 30;
constexpr int32_t kClipFrames = 30;

// Processor time of each thread of the process so far, in clock ticks.
std::map<int, long> thread_times() {
    std::map<int, long> times;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The fields after the command's closing parenthesis; utime and stime are 14 and 15.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        times[std::stoi(task.path().filename())] = utime + stime;
    }
    return times;
}

// Counts the paints of the picture and the frames the timer moved on between them.
struct PaintCount {
    ImageWindow* window = nullptr;
    int32_t last = -1;
    int64_t shown = 0;
    int64_t advanced = 0;

    static int32_t handler(Window&, void* data, WindowEvent event, intptr_t) {
        auto& count = *static_cast<PaintCount*>(data);
        if (event != WindowEvent::Paint) return 0;
        const int32_t frame = count.window->frame_number();
        if (count.last >= 0 && frame != count.last) {
            ++count.shown;
            count.advanced += (frame - count.last + kClipFrames) % kClipFrames;
        }
        count.last = frame;
        return 0;
    }
};

int run(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    set_screen_format_probe(probe_screen_format);
    const std::string path = bench::write_cinepak_clip("playback-bench", kClipFrames, kRate);
    UrlResolver resolver;
    resolver.init(false);
    LoadedSource source = load_image(resolver, path);

    ImageViewer viewer;
    viewer.create(nullptr, "Просмотр...", 0, 0, 1, 1,
                  kWsPopup | kWsClipChildren | kWsOverlappedWindow, kWsExDlgModalFrame);
    viewer.set_image(*source.image);
    viewer.fit();
    viewer.center(nullptr);
    viewer.show(true);
    PaintCount count{&viewer.image_window()};
    viewer.image_window().add_handler(PaintCount::handler, &count);

    // Settle first: the window shown and painted, then play in a loop as the toolbar would.
    QTimer::singleShot(500, [] { post_quit(0); });
    run_message_loop();
    const std::map<int, long> before = thread_times();
    const auto start = std::chrono::steady_clock::now();
    viewer.toolbar().dispatch(WindowEvent::Command, Toolbar::Loop);
    viewer.toolbar().dispatch(WindowEvent::Command, Toolbar::Play);
    count.last = -1;
    count.shown = count.advanced = 0;
    QTimer::singleShot(static_cast<int>(seconds * 1000), [] { post_quit(0); });
    run_message_loop();
    const std::map<int, long> after = thread_times();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    viewer.destroy();
    std::filesystem::remove(path);

    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    const auto share = [&](long ticks) {
        return 100.0 * static_cast<double>(ticks) / tick / elapsed;
    };
    long gui = 0, timer = 0, other = 0;
    const int gui_id = static_cast<int>(getpid());
    for (const auto& [id, time] : after) {
        const auto was = before.find(id);
        const long used = time - (was != before.end() ? was->second : 0);
        if (id == gui_id) {
            gui += used;
        } else if (was == before.end()) {
            timer += used;  // the only thread started by play
        } else {
            other += used;
        }
    }
    std::printf("playback of a %dx%d Cinepak AVI at %d fps for %.1f s\n", bench::kClipWidth,
                bench::kClipHeight, kRate, elapsed);
    std::printf("frames due %.0f, advanced %lld, painted %lld, advanced but not painted %lld\n",
                elapsed * kRate, static_cast<long long>(count.advanced),
                static_cast<long long>(count.shown),
                static_cast<long long>(count.advanced - count.shown));
    std::printf("processor time, %% of one core: GUI thread %.1f, timer thread %.1f, other %.1f\n",
                share(gui), share(timer), share(other));
    for (const auto& [id, time] : after) {
        const auto was = before.find(id);
        if (id == gui_id || was == before.end() || time == was->second) continue;
        std::ifstream name_file("/proc/self/task/" + std::to_string(id) + "/comm");
        std::string name;
        std::getline(name_file, name);
        std::printf("  other thread %s: %.1f\n", name.c_str(), share(time - was->second));
    }
    return 0;
}

}  // namespace
}  // namespace tilomat

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return tilomat::run(argc, argv);
}
