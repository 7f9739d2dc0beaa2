// Prints the width and height of a PNG file and how many of its pixels are not black, for
// the shell tests: "640 480 12345", then, for each colour given as R,G,B, how many pixels
// are exactly that colour. Exit status 1 when the file is not a readable PNG.
#include <png.h>

#include <cstdio>
#include <vector>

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
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        std::fprintf(stderr, "pngstat: %s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "pngstat: %s: %s\n", argv[1], image.message);
        return 1;
    }
    long lit = 0;  // pixels that are not pure black
    std::vector<long> counts(colours.size());
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        if (rgb[i] != 0 || rgb[i + 1] != 0 || rgb[i + 2] != 0)
            lit++;
        for (size_t k = 0; k < colours.size(); k++)
            if (rgb[i] == colours[k].r && rgb[i + 1] == colours[k].g && rgb[i + 2] == colours[k].b)
                counts[k]++;
    }
    std::printf("%u %u %ld", image.width, image.height, lit);
    for (long n : counts)
        std::printf(" %ld", n);
    std::printf("\n");
    return 0;
}
