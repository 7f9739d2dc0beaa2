// Draws the sample pictures of exo8 and exo9 and writes them as 256 x 256 colour JPEG files
// into the folder given as argument:
//   texture.jpg          a landscape at sunset;
//   face1.jpg..face6.jpg the faces of a die, one to six pips, each on a colour of its own.
// Every picture carries a black triangle in its top-left corner, so that the way it lies on
// a cube can be read at a glance.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

const int side = 256;  // width and height of every picture, in pixels

// Components from 0 to 1, turned into bytes only when a scanline is written.
struct Colour {
    double r, g, b;
};

using Image = std::vector<Colour>;

// From a at t = 0 to b at t = 1.
Colour Mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// How much of pixel (x, y) a shape covers, from its signed distance d (negative inside):
// a one-pixel ramp keeps the edges smooth.
double Coverage(double d)
{
    return std::fmin(1.0, std::fmax(0.0, 0.5 - d));
}

// Lays colour c over pixel (x, y) in proportion to the coverage.
void Paint(Image& img, int x, int y, const Colour& c, double coverage)
{
    Colour& p = img[static_cast<size_t>(y) * side + x];
    p = Mix(p, c, coverage);
}

// The orientation mark: a black right triangle in the top-left corner, inside a thin ivory
// frame. The frame keeps the corner texel light: the axes of the scene are drawn with the
// texture coordinate of that corner.
void Mark(Image& img)
{
    const Colour ivory{0.98, 0.97, 0.92};
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            const int edge = std::min(std::min(x, y), std::min(side - 1 - x, side - 1 - y));
            if (edge < 4)
                img[static_cast<size_t>(y) * side + x] = ivory;
            else
                Paint(img, x, y, {0, 0, 0}, Coverage((x + y + 1.0 - 72.0) / std::sqrt(2.0)));
        }
}

Image Landscape()
{
    Image img(side * side);
    const Colour top{0.16, 0.10, 0.38}, horizon{0.98, 0.55, 0.30};
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            img[static_cast<size_t>(y) * side + x] =
                Mix(top, horizon, std::min(y / 170.0, 1.0));
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            const double cx = x + 0.5, cy = y + 0.5;
            // The sun, half set behind the far hills.
            Paint(img, x, y, {1.0, 0.86, 0.35}, Coverage(std::hypot(cx - 168, cy - 150) - 38));
            const double farHills = 158 + 14 * std::sin(cx / 23.0) + 7 * std::sin(cx / 9.0 + 1);
            Paint(img, x, y, {0.35, 0.22, 0.42}, Coverage(farHills - cy));
            const double nearHills = 196 + 18 * std::sin(cx / 37.0 + 2) + 5 * std::sin(cx / 11.0);
            Paint(img, x, y, {0.12, 0.36, 0.22}, Coverage(nearHills - cy));
        }
    Mark(img);
    return img;
}

// Pips of the faces, in thirds of the panel: 0 left/top, 1 centre, 2 right/bottom.
const int pips[6][6][2] = {
    {{1, 1}},
    {{0, 0}, {2, 2}},
    {{0, 0}, {1, 1}, {2, 2}},
    {{0, 0}, {2, 0}, {0, 2}, {2, 2}},
    {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}},
    {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}},
};

const Colour backgrounds[6] = {
    {0.86, 0.16, 0.16}, {0.94, 0.55, 0.08}, {0.90, 0.82, 0.12},
    {0.16, 0.67, 0.27}, {0.16, 0.35, 0.82}, {0.59, 0.20, 0.71},
};

Image Face(int k)
{
    Image img(side * side);
    const Colour background = backgrounds[k - 1];
    const Colour ink{0.08, 0.08, 0.16}, ivory{0.98, 0.97, 0.92};
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            const double cx = x + 0.5, cy = y + 0.5;
            // The background lightens a little towards the bottom.
            img[static_cast<size_t>(y) * side + x] = Mix(background, {1, 1, 1}, cy / 1024.0);
            // An ivory panel with rounded corners, 24 pixels in from the edges.
            const double qx = std::fabs(cx - 128) - 80, qy = std::fabs(cy - 128) - 80;
            const double panel = std::hypot(std::fmax(qx, 0.0), std::fmax(qy, 0.0)) +
                                 std::fmin(std::fmax(qx, qy), 0.0) - 24;
            Paint(img, x, y, ivory, Coverage(panel));
            for (int p = 0; p < k; p++) {
                const double px = 64 + 64 * pips[k - 1][p][0];
                const double py = 64 + 64 * pips[k - 1][p][1];
                Paint(img, x, y, ink, Coverage(std::hypot(cx - px, cy - py) - 22));
            }
        }
    Mark(img);
    return img;
}

// Writes img as a baseline colour JPEG file, quality 92. False if the file cannot be opened
// (with a message) or closed; libjpeg's standard manager ends the program on its own errors.
bool WriteJpeg(const std::string& path, const Image& img)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = side;
    cinfo.image_height = side;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> line(side * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < side; x++) {
            const Colour& c = img[static_cast<size_t>(cinfo.next_scanline) * side + x];
            line[x * 3 + 0] = static_cast<JSAMPLE>(std::lround(c.r * 255));
            line[x * 3 + 1] = static_cast<JSAMPLE>(std::lround(c.g * 255));
            line[x * 3 + 2] = static_cast<JSAMPLE>(std::lround(c.b * 255));
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = WriteJpeg(folder + "/texture.jpg", Landscape());
    for (int k = 1; k <= 6; k++)
        ok = WriteJpeg(folder + "/face" + std::to_string(k) + ".jpg", Face(k)) && ok;
    return ok ? 0 : 1;
}
