// JPEG files for the loader's tests, written with libjpeg's compressor, and an independent
// decode to compare what the programs uploaded with what libjpeg makes of a file.
#pragma once

#include <string>
#include <vector>

namespace harness {

struct Jpeg {
    int w = 256, h = 256;
    enum Space { Colour, Grey, Cmyk, Ycck, Rgb } space = Colour;
    bool progressive = false;
    bool arithmetic = false;
    int restartInterval = 0;    // in MCU rows, 0: none
    bool fullSampling = false;  // 4:4:4 sampling instead of libjpeg's default 4:2:0
    int quality = 90;
};

// A colourful picture (gradients, bars and a disc) encoded as `j` says.
std::string MakeJpeg(const Jpeg& j);

struct Decoded {
    int w = 0, h = 0, components = 0;
    std::vector<unsigned char> pixels;
};
// Decodes with libjpeg's default output, as a viewer would; libjpeg's warnings are not shown.
Decoded DecodeJpeg(const std::string& bytes);

// Offset of the first byte after the marker 0xFF `code` (its length field), or npos.
size_t FindMarker(const std::string& bytes, unsigned char code);

}  // namespace harness
