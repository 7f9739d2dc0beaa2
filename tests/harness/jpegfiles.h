// JPEG files for the loader's tests, written with libjpeg's compressor, and an independent
// decode to compare what the programs uploaded with what libjpeg makes of a file.
#pragma once

#include <string>
#include <vector>

namespace harness {

struct Jpeg {
    int w = 256, h = 256;
    enum Espace { Couleur, Gris, Cmyk, Ycck, Rgb } espace = Couleur;
    bool progressif = false;
    bool arithmetique = false;
    int redemarrage = 0;        // restart interval in MCU rows, 0: none
    bool plein = false;         // 4:4:4 sampling instead of libjpeg's default 4:2:0
    int qualite = 90;
};

// A colourful picture (gradients, bars and a disc) encoded as `j` says.
std::string MakeJpeg(const Jpeg& j);

struct Decoded {
    int w = 0, h = 0, composantes = 0;
    std::vector<unsigned char> pixels;
    std::string avertissements;  // libjpeg's warnings, one per line
};
// Decodes with libjpeg's default output, as a viewer would.
Decoded DecodeJpeg(const std::string& octets);

// Offset of the first byte after the marker 0xFF `code` (its length field), or npos.
size_t FindMarker(const std::string& octets, unsigned char code);

}  // namespace harness
