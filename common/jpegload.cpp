#include "jpegload.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

// The decode buffer: 256 scanlines of 768 bytes as libjpeg delivers them; after a call it
// holds the last picture read. Decoding straight into `texture` would give the same bytes
// today; decoding here and copying keeps libjpeg's scanlines apart from the texel layout, so
// the copy at the end is the one place that decides how the picture lies on a cube (reading
// row 255 - i there would turn it upside down).
static GLubyte image[256 * 256 * 3];

void LoadJpegImage(const char* fichier, GLubyte (*texture)[256][3])
{
    struct jpeg_decompress_struct cinfo;
    struct jpeg_error_mgr jerr;
    FILE* file;
    JSAMPROW ligne;

    // libjpeg's standard manager prints its own message and exits on a fatal error.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);

    file = std::fopen(fichier, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "Erreur : impossible d'ouvrir le fichier %s\n", fichier);
        std::exit(1);
    }
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);

    if (cinfo.image_width != 256 || cinfo.image_height != 256) {
        std::printf("Erreur : l'image doit etre de taille 256x256\n");
        std::exit(1);
    }
    // The component count of the decoded pixels is known only once the output is set up;
    // it must be checked before a single scanline is written into the 768-byte rows.
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_components != 3) {
        std::printf("Erreur : l'image doit etre de type RGB\n");
        std::exit(1);
    }

    jpeg_start_decompress(&cinfo);
    // Aimed at row 0 before the loop as well. Each pass aims it again, so dropping this line
    // would change nothing; with it the row pointer never holds an indeterminate value.
    ligne = image;
    while (cinfo.output_scanline < cinfo.output_height) {
        // Aimed from libjpeg's own counter rather than advanced by 768: scanline r lands in
        // row r even after a call that delivered no line.
        ligne = image + cinfo.output_scanline * 768;
        jpeg_read_scanlines(&cinfo, &ligne, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);

    // A straight copy: row 0, the picture's top, goes to t = 0, and nothing is flipped.
    for (int i = 0; i < 256; i++)
        for (int j = 0; j < 256; j++) {
            texture[i][j][0] = image[i * 768 + j * 3 + 0];
            texture[i][j][1] = image[i * 768 + j * 3 + 1];
            texture[i][j][2] = image[i * 768 + j * 3 + 2];
        }
}
