// Prints the width and height of a PNG file and how many of its pixels are not black, for
// the shell tests: "640 480 12345". Exit status 1 when the file is not a readable PNG.
#include <png.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pngstat FILE.png\n");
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
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] != 0 || rgb[i + 1] != 0 || rgb[i + 2] != 0)
            lit++;
    std::printf("%u %u %ld\n", image.width, image.height, lit);
    return 0;
}
