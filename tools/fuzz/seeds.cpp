// Writes the seed files of the loader's fuzz run into a folder: fit files of every coding the
// loader accepts, and files that each of its refusals and libjpeg's own faults answer.
//   fuzz_seeds FOLDER

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "jpegfiles.h"

using harness::FindMarker;
using harness::Jpeg;
using harness::MakeJpeg;

namespace {

Jpeg Sized(int w, int h, Jpeg::Space space = Jpeg::Colour)
{
    Jpeg j;
    j.w = w;
    j.h = h;
    j.space = space;
    return j;
}

// The change is applied to a Jpeg with its default settings, so each seed made this way differs
// from the baseline only in the fields its lambda sets.
Jpeg With(const std::function<void(Jpeg&)>& change)
{
    Jpeg j;
    change(j);
    return j;
}

// A baseline file whose frame header byte `offset` (counted from the length field) is set.
std::string FrameByte(size_t offset, unsigned char value, unsigned char marker = 0xC0)
{
    std::string bytes = MakeJpeg(Jpeg{});
    // The index is that of the length field's first byte, just after FF C0, so sof - 1 is the
    // marker's code. The search must come before that code is overwritten, since it looks for C0.
    const size_t sof = FindMarker(bytes, 0xC0);
    bytes[sof - 1] = static_cast<char>(marker);
    // The length takes bytes 0 and 1, so offset 2 is the sample precision: FrameByte(2, 12)
    // declares 12-bit samples while the coded data stays as it was.
    bytes[sof + offset] = static_cast<char>(value);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string baseline = MakeJpeg(Jpeg{});
    std::string strayMarker = baseline;
    // FF D4 is a restart marker. It is inserted, not written over anything, so the bytes after it
    // all move up by two.
    strayMarker.insert(strayMarker.size() / 2, "\xFF\xD4");
    std::string wide = baseline;
    const size_t sof = FindMarker(wide, 0xC0);
    // Bytes 5 and 6 hold the width, high byte first: FF FF is 65535, above libjpeg's limit of
    // 65500.
    wide[sof + 5] = wide[sof + 6] = static_cast<char>(0xFF);
    std::string flat = baseline;
    // The offset found in wide holds here too, both being copies of baseline. Bytes 3 and 4 are
    // the height.
    flat[sof + 3] = flat[sof + 4] = 0;

    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"baseline", baseline},
        {"progressive", MakeJpeg(With([](Jpeg& j) { j.progressive = true; }))},
        {"sampling444", MakeJpeg(With([](Jpeg& j) { j.fullSampling = true; }))},
        {"arithmetic", MakeJpeg(With([](Jpeg& j) { j.arithmetic = true; }))},
        {"progressive-arithmetic", MakeJpeg(With([](Jpeg& j) { j.progressive = j.arithmetic = true; }))},
        {"restart", MakeJpeg(With([](Jpeg& j) { j.restartInterval = 1; }))},
        {"adobe-rgb", MakeJpeg(With([](Jpeg& j) { j.space = Jpeg::Rgb; }))},
        {"quality10", MakeJpeg(With([](Jpeg& j) { j.quality = 10; }))},
        {"width255", MakeJpeg(Sized(255, 256))},
        {"height255", MakeJpeg(Sized(256, 255))},
        {"colour512", MakeJpeg(Sized(512, 512))},
        {"grey256", MakeJpeg(Sized(256, 256, Jpeg::Grey))},
        {"grey128", MakeJpeg(Sized(128, 128, Jpeg::Grey))},
        {"cmyk", MakeJpeg(Sized(256, 256, Jpeg::Cmyk))},
        {"ycck", MakeJpeg(Sized(256, 256, Jpeg::Ycck))},
        {"text", "Ceci n'est pas une image.\n"},
        {"empty", ""},
        {"twelve-bit", FrameByte(2, 12)},
        {"lossless", FrameByte(2, 8, 0xC3)},
        {"too-wide", wide},
        {"zero-height", flat},
        {"cut-in-header", baseline.substr(0, 120)},
        {"cut-in-scan", baseline.substr(0, baseline.size() / 2)},
        {"corrupt-entropy", strayMarker},
    };
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name + ".jpg";
        FILE* f = std::fopen(path.c_str(), "wb");
        // For the empty seed, fwrite returns 0, which equals its size, so it counts as written.
        // The result of fclose matters because buffered bytes may reach the disk only then.
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    std::printf("%zu seed files in %s\n", seeds.size(), argv[1]);
    return 0;
}
