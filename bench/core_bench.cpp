// Throughput of the pixel loops, each beside a memcpy of the bytes it reads and writes: the
// physical floor it is measured against. Items are megapixels (Mpx/s in the report).

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/deep_resample.h"
#include "raster/memory_surface.h"
#include "raster/row_bands.h"
#include "tile/cut_blend.h"
#include "tile/deep_blend.h"
#include "tile/deep_cut.h"
#include "tile/even_light.h"
#include "tile/map_blend.h"
#include "tile/tile_blend.h"

namespace tilomat {
namespace {

std::vector<uint8_t> noise(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    std::mt19937 random(1);
    for (auto& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}

void memcpy_floor(benchmark::State& state, size_t bytes) {
    const std::vector<uint8_t> from = noise(bytes);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// ---- blend_tile: a 4096 x 4096 source with 256-pixel overlaps --------------------------------

constexpr int32_t kBlendSide = 4096;
constexpr int32_t kOverlap = 256;

size_t blend_bytes() {
    const int32_t tile = kBlendSide - kOverlap;
    return static_cast<size_t>(stride(PixelFormat::Rgb24, kBlendSide)) * kBlendSide +
           static_cast<size_t>(stride(PixelFormat::Rgb24, tile)) * tile;
}

// Items are source pixels; the argument is the blend mode (0 linear, 1 cut).
void BM_BlendTile(benchmark::State& state) {
    TileParameters p{kBlendSide, kBlendSide, kOverlap, kOverlap};
    p.blend = static_cast<BlendMode>(state.range(0));
    const int32_t source_stride = stride(PixelFormat::Rgb24, p.W);
    const int32_t tile_stride = stride(PixelFormat::Rgb24, p.W - p.X);
    const std::vector<uint8_t> source = noise(static_cast<size_t>(source_stride) * p.H);
    std::vector<uint8_t> tile(static_cast<size_t>(tile_stride) * (p.H - p.Y));
    for (auto _ : state) {
        blend_tile(source.data(), source_stride, p, tile.data(), tile_stride);
        benchmark::DoNotOptimize(tile.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{p.W} * p.H);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blend_bytes()));
}
// Real time: the blend runs in bands on several threads.
BENCHMARK(BM_BlendTile)
    ->ArgName("cut")
    ->Arg(static_cast<int64_t>(BlendMode::Linear))
    ->Arg(static_cast<int64_t>(BlendMode::Cut))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MemcpyBlendBytes(benchmark::State& state) {
    memcpy_floor(state, blend_bytes());
}
BENCHMARK(BM_MemcpyBlendBytes)->Unit(benchmark::kMillisecond);

// ---- one more map of a material set: the source's cut paths laid on another picture ---------

// Beside BM_BlendTile: a map cut along paths found once in the leading picture does no search
// of its own, and should cost about what the linear blend does. Items are source pixels; the
// argument is the map's kind (0 plain, 1 normal).
void BM_MapAlongPaths(benchmark::State& state) {
    TileParameters p{kBlendSide, kBlendSide, kOverlap, kOverlap};
    p.blend = BlendMode::Cut;
    const int32_t source_stride = stride(PixelFormat::Rgb24, p.W);
    const int32_t tile_stride = stride(PixelFormat::Rgb24, p.W - p.X);
    const std::vector<uint8_t> source = noise(static_cast<size_t>(source_stride) * p.H);
    const CutPaths paths = CutBlend(source.data(), source_stride, p).paths();
    std::vector<uint8_t> map = source;
    for (auto& b : map)
        b = static_cast<uint8_t>(b * 7 + 13);
    std::vector<uint8_t> tile(static_cast<size_t>(tile_stride) * (p.H - p.Y));
    const auto kind = static_cast<MapKind>(state.range(0));
    for (auto _ : state) {
        const MapBlend blend(map.data(), source_stride, p, &paths, kind);
        in_row_bands(p.H - p.Y, p.W - p.X, [&](int32_t first, int32_t end) {
            blend.rows(first, end, tile.data() + static_cast<ptrdiff_t>(first) * tile_stride,
                       tile_stride);
        });
        benchmark::DoNotOptimize(tile.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{p.W} * p.H);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blend_bytes()));
}
BENCHMARK(BM_MapAlongPaths)
    ->ArgName("normal")
    ->Arg(static_cast<int64_t>(MapKind::Plain))
    ->Arg(static_cast<int64_t>(MapKind::Normal))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- blend_deep_tile: the same picture and overlaps kept at 16 bits ---------------------------

DeepPicture deep_noise(DeepFormat format, int32_t width, int32_t height) {
    DeepPicture picture(format, {width, height});
    const std::vector<uint8_t> bytes = noise(picture.row_bytes() * static_cast<size_t>(height));
    std::memcpy(picture.row(0), bytes.data(), bytes.size());
    return picture;
}

// Items are source pixels; the arguments are the channels and their bits. Beside BM_BlendTile's
// linear blend of the same size, which it should cost at most twice over.
void BM_BlendDeepTile(benchmark::State& state) {
    const DeepFormat format{static_cast<int32_t>(state.range(0)),
                            static_cast<int32_t>(state.range(1))};
    const TileParameters p{kBlendSide, kBlendSide, kOverlap, kOverlap};
    const DeepPicture source = deep_noise(format, p.W, p.H);
    DeepPicture tile(format, {p.W - p.X, p.H - p.Y});
    for (auto _ : state) {
        blend_deep_tile(source, p, tile);
        benchmark::DoNotOptimize(tile.row(0));
    }
    state.SetItemsProcessed(state.iterations() * int64_t{p.W} * p.H);
    state.SetBytesProcessed(static_cast<int64_t>(
        state.iterations() * (source.row_bytes() * static_cast<size_t>(p.H) +
                              tile.row_bytes() * static_cast<size_t>(p.H - p.Y))));
}
BENCHMARK(BM_BlendDeepTile)
    ->ArgNames({"channels", "bits"})
    ->Args({3, 16})
    ->Args({1, 16})
    ->Args({4, 16})
    ->Args({4, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The cut of the same pictures, its cuts searched for each time. Beside BM_BlendTile's cut of the
// same size, which it should cost at most twice over at 16 bits; 3 channels of 8 bits are that
// cut's own code.
void BM_CutDeepTile(benchmark::State& state) {
    const DeepFormat format{static_cast<int32_t>(state.range(0)),
                            static_cast<int32_t>(state.range(1))};
    TileParameters p{kBlendSide, kBlendSide, kOverlap, kOverlap};
    p.blend = BlendMode::Cut;
    const DeepPicture source = deep_noise(format, p.W, p.H);
    DeepPicture tile(format, {p.W - p.X, p.H - p.Y});
    for (auto _ : state) {
        cut_deep_tile(source, p, nullptr, tile);
        benchmark::DoNotOptimize(tile.row(0));
    }
    state.SetItemsProcessed(state.iterations() * int64_t{p.W} * p.H);
}
BENCHMARK(BM_CutDeepTile)
    ->ArgNames({"channels", "bits"})
    ->Args({3, 8})
    ->Args({3, 16})
    ->Args({1, 16})
    ->Args({4, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- raw_stretch_smooth in Rgb24 -------------------------------------------------------------

void fill_with_noise(MemorySurface& s) {
    const std::vector<uint8_t> bytes = noise(static_cast<size_t>(s.size()));
    std::memcpy(s.lock(), bytes.data(), bytes.size());
}

size_t surface_bytes(int32_t w, int32_t h) {
    return static_cast<size_t>(image_size(PixelFormat::Rgb24, w, h));
}

// Items are source pixels when shrinking and destination pixels when growing. The resample runs
// on every core the process may use; under `taskset -c 0` it shows one core's rate.
void resample(benchmark::State& state, int32_t sw, int32_t dw) {
    MemorySurface src(PixelFormat::Rgb24, sw, sw);
    fill_with_noise(src);
    MemorySurface dst(PixelFormat::Rgb24, dw, dw);
    for (auto _ : state) {
        dst.raw_stretch_smooth(0, 0, dw, dw, src, 0, 0, sw, sw);
        benchmark::ClobberMemory();
    }
    const int64_t side = sw > dw ? sw : dw;
    state.SetItemsProcessed(state.iterations() * side * side);
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * (surface_bytes(sw, sw) + surface_bytes(dw, dw))));
}

void BM_ResampleShrink4096To1000(benchmark::State& state) {
    resample(state, 4096, 1000);
}
BENCHMARK(BM_ResampleShrink4096To1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResampleGrow1000To4096(benchmark::State& state) {
    resample(state, 1000, 4096);
}
BENCHMARK(BM_ResampleGrow1000To4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// Extreme shapes, as the dialog meets them when a width or height is typed far beyond the
// picture's: a few rows or columns many thousand pixels long, made from a photo and from a strip
// twice their size. Items are destination pixels.
void resample_shape(benchmark::State& state, Size source, Size destination) {
    MemorySurface src(PixelFormat::Rgb24, source.width, source.height);
    fill_with_noise(src);
    MemorySurface dst(PixelFormat::Rgb24, destination.width, destination.height);
    for (auto _ : state) {
        dst.raw_stretch_smooth(0, 0, destination.width, destination.height, src, 0, 0, source.width,
                               source.height);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * destination.width * destination.height);
}

void BM_ResampleStripToWideAndShort(benchmark::State& state) {
    resample_shape(state, {1400000, 4}, {700000, 2});
}
BENCHMARK(BM_ResampleStripToWideAndShort)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResamplePhotoToWideAndShort(benchmark::State& state) {
    resample_shape(state, {1200, 800}, {700000, 2});
}
BENCHMARK(BM_ResamplePhotoToWideAndShort)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResamplePhotoToTallAndNarrow(benchmark::State& state) {
    resample_shape(state, {1200, 800}, {2, 700000});
}
BENCHMARK(BM_ResamplePhotoToTallAndNarrow)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same resamples of 16-bit colour, beside the 24-bit ones above.
void resample_deep_rgb(benchmark::State& state, int32_t sw, int32_t dw) {
    const DeepPicture source = deep_noise({3, 16}, sw, sw);
    DeepPicture made = deep_noise({3, 16}, dw, dw);
    for (auto _ : state) {
        resample_deep(source, made);
        benchmark::DoNotOptimize(made.row(0));
    }
    const int64_t side = sw > dw ? sw : dw;
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_ResampleDeepShrink4096To1000(benchmark::State& state) {
    resample_deep_rgb(state, 4096, 1000);
}
BENCHMARK(BM_ResampleDeepShrink4096To1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResampleDeepGrow1000To4096(benchmark::State& state) {
    resample_deep_rgb(state, 1000, 4096);
}
BENCHMARK(BM_ResampleDeepGrow1000To4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyResampleBytes(benchmark::State& state) {
    memcpy_floor(state, surface_bytes(4096, 4096) + surface_bytes(1000, 1000));
}
BENCHMARK(BM_MemcpyResampleBytes)->Unit(benchmark::kMillisecond);

// ---- even_light: a 4096 x 4096 picture at the default radius ------------------------------------

// Beside the resample of the same picture (BM_ResampleShrink4096To1000), which it may cost at
// most: both read the picture once, and this writes it once more.
void BM_EvenLight4096(benchmark::State& state) {
    MemorySurface src(PixelFormat::Rgb24, 4096, 4096);
    fill_with_noise(src);
    MemorySurface dst(PixelFormat::Rgb24, 4096, 4096);
    fill_with_noise(dst);  // its pages are mapped before the clock runs
    for (auto _ : state) {
        even_light(dst, src, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4096 * 4096);
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * 2 * surface_bytes(4096, 4096)));
}
BENCHMARK(BM_EvenLight4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- convert_rows Rgb565 -> Rgb24 over 4096 x 4096 -------------------------------------------

void BM_ConvertRows565To24(benchmark::State& state) {
    constexpr int32_t side = 4096;
    const int32_t from_stride = stride(PixelFormat::Rgb565, side);
    const int32_t to_stride = stride(PixelFormat::Rgb24, side);
    const std::vector<uint8_t> from = noise(static_cast<size_t>(from_stride) * side);
    std::vector<uint8_t> to(static_cast<size_t>(to_stride) * side);
    for (auto _ : state) {
        convert_rows(PixelFormat::Rgb24, to.data(), to_stride, PixelFormat::Rgb565, from.data(),
                     from_stride, side, side);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (from.size() + to.size())));
}
BENCHMARK(BM_ConvertRows565To24)->Unit(benchmark::kMillisecond);

void BM_MemcpyConvertBytes(benchmark::State& state) {
    memcpy_floor(state, static_cast<size_t>(stride(PixelFormat::Rgb565, 4096) +
                                            stride(PixelFormat::Rgb24, 4096)) *
                            4096);
}
BENCHMARK(BM_MemcpyConvertBytes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tilomat

BENCHMARK_MAIN();
