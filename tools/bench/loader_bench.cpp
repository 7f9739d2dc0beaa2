// Google Benchmark of the exercises' JPEG loader, LoadJpegImage, on the six sample pictures
// that exo9 reads at start-up: one iteration of LoadSixFaces reads all six, as exo9 does
// before its first frame; LoadOneFace reads face k alone. The pictures are the build's
// samples (GX42_SAMPLES in the environment names another folder of them).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "jpegload.h"

namespace {

GLubyte texels[6][256][256][3];

std::string Face(int k)
{
    const char* dir = std::getenv("GX42_SAMPLES");
    const std::string folder = dir != nullptr ? dir : GX42_SAMPLE_DIR;
    return folder + "/face" + std::to_string(k) + ".jpg";
}

void LoadSixFaces(benchmark::State& state)
{
    std::string names[6];
    for (int i = 0; i < 6; i++)
        names[i] = Face(i + 1);
    for (auto _ : state) {
        for (int i = 0; i < 6; i++)
            LoadJpegImage(names[i].c_str(), texels[i]);
        benchmark::DoNotOptimize(texels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(LoadSixFaces)->Unit(benchmark::kMillisecond);

void LoadOneFace(benchmark::State& state)
{
    const std::string name = Face(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        LoadJpegImage(name.c_str(), texels[0]);
        benchmark::DoNotOptimize(texels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(LoadOneFace)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
