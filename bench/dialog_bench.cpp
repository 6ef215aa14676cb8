// What a user waits for in the dialog: from a keystroke in a number field to the repainted
// preview, for a 3000 x 2000 tile from a 6000 x 4000 source, beside the blend alone and a memcpy
// of the tile's bytes; and in the preview made full-screen (1920 x 1080), from a step of a drag
// or of the wheel to the repainted window, at each zoom. Runs on Qt's offscreen platform unless
// told otherwise.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "app/application.h"
#include "app/main_dialog_template.h"
#include "app/startup.h"
#include "support/bmp_bytes.h"
#include "support/test_support.h"
#include "tile/settings_record.h"
#include "tile/tile_blend.h"

namespace tilomat {
namespace {

constexpr int32_t kSourceWidth = 6000, kSourceHeight = 4000;
constexpr int32_t kWidth = 3064, kHeight = 2064, kOverlap = 64;  // a 3000 x 2000 tile

// The dialog open on the big source, with the preview shown; made once for every benchmark.
struct Session {
    testing::TempDir dir;
    std::unique_ptr<Application> app;

    Session() {
        const std::string source = dir.file("big.bmp");
        testing::write_file(source,
                            testing::bmp_bytes({.width = kSourceWidth, .height = kSourceHeight}));
        SettingsRecord record;
        record.source_name = source;
        record.size_as_source = 0;
        record.area_width = kWidth;
        record.area_height = kHeight;
        record.overlap_x = kOverlap;
        record.show_preview = 1;
        record.preview_width = 800;
        record.preview_height = 600;
        const SettingsBytes bytes = encode_settings(record);
        testing::write_file(dir.file("tlmat.cfg"),
                            std::vector<uint8_t>(bytes.begin(), bytes.end()));
        app = std::make_unique<Application>(dir.file("tlmat.cfg"));
        start(*app);
        // The window system shows the preview once the loop runs: until then nothing paints.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!app->preview_painted && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }

    // One keystroke's worth: the field's whole text replaced, then the preview painted.
    void type(int32_t id, const char* text) {
        auto* edit = qobject_cast<QLineEdit*>(app->main_dialog.get_item(id));
        edit->selectAll();
        edit->insert(QString::fromLatin1(text));
        app->preview_window.update();
    }
};

Session& session() {
    static Session instance;
    return instance;
}

// The argument is the blend mode chosen in the dialog (0 linear, 1 cut); the keystroke remakes
// the tile in it.
void BM_KeystrokeInOverlap(benchmark::State& state) {
    Session& s = session();
    s.app->main_dialog.set_selection(kBlendList, static_cast<int32_t>(state.range(0)));
    bool flip = false;
    for (auto _ : state) {
        s.type(kOverlapXEdit, (flip = !flip) ? "65" : "64");
        if (!s.app->tiles.tile_valid || !s.app->preview_painted) state.SkipWithError("no tile");
    }
}
BENCHMARK(BM_KeystrokeInOverlap)
    ->ArgName("cut")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_KeystrokeInWidth(benchmark::State& state) {
    Session& s = session();
    s.app->main_dialog.set_selection(kBlendList, 0);
    bool flip = false;
    for (auto _ : state) {
        s.type(kWidthEdit, (flip = !flip) ? "3065" : "3064");
        if (!s.app->tiles.tile_valid) state.SkipWithError("no tile");
    }
}
BENCHMARK(BM_KeystrokeInWidth)->Unit(benchmark::kMillisecond)->UseRealTime();

// A keystroke in the width of a tile a few rows high and very wide, as far as the fields go: the
// whole source is resampled into two rows of 700000 pixels. The fields are given back after.
void BM_KeystrokeInAnExtremeWidth(benchmark::State& state) {
    Session& s = session();
    s.app->main_dialog.set_selection(kBlendList, 0);
    const int32_t fields[] = {kOverlapXEdit, kOverlapYEdit, kHeightEdit, kWidthEdit};
    std::vector<QByteArray> kept;
    for (int32_t id : fields)
        kept.push_back(
            qobject_cast<QLineEdit*>(s.app->main_dialog.get_item(id))->text().toLatin1());
    for (auto [id, text] :
         {std::pair{kOverlapXEdit, "1"}, {kOverlapYEdit, "1"}, {kHeightEdit, "2"}})
        s.type(id, text);
    bool flip = false;
    for (auto _ : state) {
        s.type(kWidthEdit, (flip = !flip) ? "700001" : "700000");
        if (!s.app->tiles.tile_valid) state.SkipWithError("no tile");
    }
    for (size_t i = std::size(fields); i-- > 0;)
        s.type(fields[i], kept[i].constData());
}
BENCHMARK(BM_KeystrokeInAnExtremeWidth)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int32_t kScreenWidth = 1920, kScreenHeight = 1080;
const QPointF kPointer(957, 533);

// Repaints the preview now, as the window system would at once: it must have drawn the tile.
void repaint_preview(benchmark::State& state) {
    Application& app = *session().app;
    app.preview_painted = false;
    app.preview_window.update();
    if (!app.preview_painted) state.SkipWithError("the preview did not paint");
}

// The preview full-screen at the zoom level, with a seam crossing in the middle and painted.
QWidget* full_screen_preview(benchmark::State& state, int32_t level) {
    Application& app = *session().app;
    Window& preview = app.preview_window;
    preview.set_client_size(kScreenWidth, kScreenHeight);
    if (preview.get_client_size() != Size{kScreenWidth, kScreenHeight})
        state.SkipWithError("the preview is not full-screen");
    app.preview_view.reset();
    app.preview_view.level = level;
    app.preview_view.centre_seam(preview.get_client_size(), app.tiles.tile_surface.get_size());
    preview.invalidate(nullptr, false);
    repaint_preview(state);
    return preview.widget();
}

void send_mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
                Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void send_ctrl_wheel(QWidget* widget, int delta) {
    QWheelEvent wheel(kPointer, widget->mapToGlobal(kPointer), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &wheel);
}

// One step of a drag with the left button, there and back, at the zoom level of the argument.
void BM_PreviewDragStep(benchmark::State& state) {
    QWidget* widget = full_screen_preview(state, static_cast<int32_t>(state.range(0)));
    send_mouse(widget, QEvent::MouseButtonPress, kPointer, Qt::LeftButton, Qt::LeftButton);
    bool flip = false;
    for (auto _ : state) {
        const QPointF to = kPointer + ((flip = !flip) ? QPointF(7, 5) : QPointF(0, 0));
        send_mouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        repaint_preview(state);
    }
    send_mouse(widget, QEvent::MouseButtonRelease, kPointer, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_PreviewDragStep)
    ->ArgName("level")
    ->DenseRange(-3, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One notch of Ctrl + wheel, in and out in turn, between the argument's zoom level and the next.
void BM_PreviewZoomStep(benchmark::State& state) {
    QWidget* widget = full_screen_preview(state, static_cast<int32_t>(state.range(0)));
    bool flip = false;
    for (auto _ : state) {
        send_ctrl_wheel(widget, (flip = !flip) ? kWheelNotch : -kWheelNotch);
        repaint_preview(state);
    }
}
BENCHMARK(BM_PreviewZoomStep)
    ->ArgName("level")
    ->DenseRange(-3, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first notch below 1:1 after a new tile, which averages the tile for that zoom first.
void BM_PreviewFirstZoomOutOfANewTile(benchmark::State& state) {
    QWidget* widget = full_screen_preview(state, static_cast<int32_t>(state.range(0)));
    Application& app = *session().app;
    for (auto _ : state) {
        state.PauseTiming();
        app.preview_reduced.drop();
        app.preview_view.level = static_cast<int32_t>(state.range(0));
        state.ResumeTiming();
        send_ctrl_wheel(widget, -kWheelNotch);
        repaint_preview(state);
    }
}
BENCHMARK(BM_PreviewFirstZoomOutOfANewTile)
    ->ArgName("level")
    ->DenseRange(-2, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BlendAlone(benchmark::State& state) {
    TileParameters p{kWidth, kHeight, kOverlap, kOverlap};
    p.blend = static_cast<BlendMode>(state.range(0));
    std::vector<uint8_t> source(static_cast<size_t>(stride(PixelFormat::Rgb24, kWidth)) * kHeight);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7 + i / 997);
    std::vector<uint8_t> tile(static_cast<size_t>(stride(PixelFormat::Rgb24, kWidth - kOverlap)) *
                              (kHeight - kOverlap));
    for (auto _ : state) {
        blend_tile(source.data(), stride(PixelFormat::Rgb24, kWidth), p, tile.data(),
                   stride(PixelFormat::Rgb24, kWidth - kOverlap));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlendAlone)
    ->ArgName("cut")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MemcpyOfTheTile(benchmark::State& state) {
    const size_t bytes =
        static_cast<size_t>(stride(PixelFormat::Rgb24, kWidth - kOverlap)) * (kHeight - kOverlap);
    const std::vector<uint8_t> from(bytes, 1);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOfTheTile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tilomat

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
