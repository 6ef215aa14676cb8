// What a user waits for in the dialog: from a keystroke in a number field to the repainted
// preview, for a 3000 x 2000 tile from a 6000 x 4000 source, beside the blend alone and a memcpy
// of the tile's bytes. Runs on Qt's offscreen platform unless told otherwise.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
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
        if (!s.app->tiles.tile_valid) state.SkipWithError("no tile");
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
