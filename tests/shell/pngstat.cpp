// Prints the width and height of a PNG file and how many of its pixels are not black, for
// the shell tests: "640 480 12345", then, for each colour given as R,G,B, how many pixels
// are exactly that colour. Exit status 1 when the file is not a readable PNG.
#include <cstdio>
#include <vector>

#include "pngfile.h"

namespace {

struct Rgb {
    int r, g, b;
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<Rgb> colours;
    for (int i = 2; i < argc; i++) {
        Rgb c{};
        char end = 0;
        if (std::sscanf(argv[i], "%d,%d,%d%c", &c.r, &c.g, &c.b, &end) != 3) {
            std::fprintf(stderr, "pngstat: '%s' is not R,G,B\n", argv[i]);
            return 2;
        }
        colours.push_back(c);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: pngstat FILE.png [R,G,B ...]\n");
        return 2;
    }
    // A page's screenshot may be tall.
    pngfile::Picture image;
    std::string why;
    if (pngfile::Load(argv[1], image, &why, 1 << 15) != pngfile::Read::ok) {
        std::fprintf(stderr, "pngstat: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    const std::vector<unsigned char>& rgb = image.rgb;
    long lit = 0;  // pixels that are not pure black
    std::vector<long> counts(colours.size());
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        if (rgb[i] != 0 || rgb[i + 1] != 0 || rgb[i + 2] != 0)
            lit++;
        for (size_t k = 0; k < colours.size(); k++)
            if (rgb[i] == colours[k].r && rgb[i + 1] == colours[k].g && rgb[i + 2] == colours[k].b)
                counts[k]++;
    }
    std::printf("%d %d %ld", image.w, image.h, lit);
    for (long n : counts)
        std::printf(" %ld", n);
    std::printf("\n");
    return 0;
}
