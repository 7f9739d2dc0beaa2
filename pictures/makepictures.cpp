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

const int taille = 256;

struct Couleur {
    double r, g, b;
};

using Image = std::vector<Couleur>;

Couleur Melange(Couleur a, Couleur b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// How much of pixel (x, y) a shape covers, from its signed distance d (negative inside):
// a one-pixel ramp keeps the edges smooth.
double Couverture(double d)
{
    return std::fmin(1.0, std::fmax(0.0, 0.5 - d));
}

void Peindre(Image& img, int x, int y, const Couleur& c, double couverture)
{
    Couleur& p = img[static_cast<size_t>(y) * taille + x];
    p = Melange(p, c, couverture);
}

// The orientation mark: a black right triangle in the top-left corner, inside a thin ivory
// frame. The frame keeps the corner texel light: the axes of the scene are drawn with the
// texture coordinate of that corner.
void Marque(Image& img)
{
    const Couleur ivoire{0.98, 0.97, 0.92};
    for (int y = 0; y < taille; y++)
        for (int x = 0; x < taille; x++) {
            const int bord = std::min(std::min(x, y), std::min(taille - 1 - x, taille - 1 - y));
            if (bord < 4)
                img[static_cast<size_t>(y) * taille + x] = ivoire;
            else
                Peindre(img, x, y, {0, 0, 0}, Couverture((x + y + 1.0 - 72.0) / std::sqrt(2.0)));
        }
}

Image Paysage()
{
    Image img(taille * taille);
    const Couleur haut{0.16, 0.10, 0.38}, horizon{0.98, 0.55, 0.30};
    for (int y = 0; y < taille; y++)
        for (int x = 0; x < taille; x++)
            img[static_cast<size_t>(y) * taille + x] = Melange(haut, horizon, std::min(y / 170.0, 1.0));
    for (int y = 0; y < taille; y++)
        for (int x = 0; x < taille; x++) {
            const double cx = x + 0.5, cy = y + 0.5;
            // The sun, half set behind the far hills.
            Peindre(img, x, y, {1.0, 0.86, 0.35}, Couverture(std::hypot(cx - 168, cy - 150) - 38));
            const double loin = 158 + 14 * std::sin(cx / 23.0) + 7 * std::sin(cx / 9.0 + 1);
            Peindre(img, x, y, {0.35, 0.22, 0.42}, Couverture(loin - cy));
            const double pres = 196 + 18 * std::sin(cx / 37.0 + 2) + 5 * std::sin(cx / 11.0);
            Peindre(img, x, y, {0.12, 0.36, 0.22}, Couverture(pres - cy));
        }
    Marque(img);
    return img;
}

// Pips of the faces, in thirds of the panel: 0 left/top, 1 centre, 2 right/bottom.
const int points[6][6][2] = {
    {{1, 1}},
    {{0, 0}, {2, 2}},
    {{0, 0}, {1, 1}, {2, 2}},
    {{0, 0}, {2, 0}, {0, 2}, {2, 2}},
    {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}},
    {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}},
};

const Couleur fonds[6] = {
    {0.86, 0.16, 0.16}, {0.94, 0.55, 0.08}, {0.90, 0.82, 0.12},
    {0.16, 0.67, 0.27}, {0.16, 0.35, 0.82}, {0.59, 0.20, 0.71},
};

Image Face(int k)
{
    Image img(taille * taille);
    const Couleur fond = fonds[k - 1];
    const Couleur encre{0.08, 0.08, 0.16}, ivoire{0.98, 0.97, 0.92};
    for (int y = 0; y < taille; y++)
        for (int x = 0; x < taille; x++) {
            const double cx = x + 0.5, cy = y + 0.5;
            img[static_cast<size_t>(y) * taille + x] = Melange(fond, {1, 1, 1}, cy / 1024.0);
            // An ivory panel with rounded corners, 24 pixels in from the edges.
            const double qx = std::fabs(cx - 128) - 80, qy = std::fabs(cy - 128) - 80;
            const double panneau =
                std::hypot(std::fmax(qx, 0.0), std::fmax(qy, 0.0)) + std::fmin(std::fmax(qx, qy), 0.0) - 24;
            Peindre(img, x, y, ivoire, Couverture(panneau));
            for (int p = 0; p < k; p++) {
                const double px = 64 + 64 * points[k - 1][p][0];
                const double py = 64 + 64 * points[k - 1][p][1];
                Peindre(img, x, y, encre, Couverture(std::hypot(cx - px, cy - py) - 22));
            }
        }
    Marque(img);
    return img;
}

bool Ecrire(const std::string& nom, const Image& img)
{
    FILE* f = std::fopen(nom.c_str(), "wb");
    if (f == nullptr) {
        std::perror(nom.c_str());
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = taille;
    cinfo.image_height = taille;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> ligne(taille * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < taille; x++) {
            const Couleur& c = img[static_cast<size_t>(cinfo.next_scanline) * taille + x];
            ligne[x * 3 + 0] = static_cast<JSAMPLE>(std::lround(c.r * 255));
            ligne[x * 3 + 1] = static_cast<JSAMPLE>(std::lround(c.g * 255));
            ligne[x * 3 + 2] = static_cast<JSAMPLE>(std::lround(c.b * 255));
        }
        JSAMPROW row = ligne.data();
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
    const std::string dossier = argv[1];
    bool ok = Ecrire(dossier + "/texture.jpg", Paysage());
    for (int k = 1; k <= 6; k++)
        ok = Ecrire(dossier + "/face" + std::to_string(k) + ".jpg", Face(k)) && ok;
    return ok ? 0 : 1;
}
