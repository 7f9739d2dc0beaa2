#include "jpegfiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

namespace harness {

namespace {

// Channel c of the picture at (x, y): a disc, bars along the bottom, gradients elsewhere.
unsigned char Sample(int x, int y, int c)
{
    const int dx = x - 160, dy = y - 100;
    if (dx * dx + dy * dy < 40 * 40)
        return static_cast<unsigned char>(c == 0 ? 240 : c == 1 ? 200 : 40);
    if ((x / 32) % 2 == 0 && y > 180)
        return static_cast<unsigned char>(c == 2 ? 220 : 30);
    const int v = c == 0 ? x : c == 1 ? y : (x + y) / 2;
    return static_cast<unsigned char>(v & 255);
}

// libjpeg's fatal errors become exceptions instead of ending the test process.
void Throw(j_common_ptr cinfo)
{
    char m[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, m);
    throw std::runtime_error(m);
}

// The decode of a damaged file warns; the tests read the programs' messages, not ours.
void Quiet(j_common_ptr)
{
}

}  // namespace

std::string MakeJpeg(const Jpeg& j)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = Throw;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = j.w;
    cinfo.image_height = j.h;
    const bool four = j.space == Jpeg::Cmyk || j.space == Jpeg::Ycck;
    cinfo.input_components = j.space == Jpeg::Grey ? 1 : four ? 4 : 3;
    cinfo.in_color_space = j.space == Jpeg::Grey ? JCS_GRAYSCALE : four ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (j.space == Jpeg::Ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (j.space == Jpeg::Rgb)
        jpeg_set_colorspace(&cinfo, JCS_RGB);  // stored as RGB, with an Adobe marker
    jpeg_set_quality(&cinfo, j.quality, TRUE);
    if (j.fullSampling)
        for (int c = 0; c < cinfo.num_components; c++)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    if (j.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.arith_code = j.arithmetic ? TRUE : FALSE;
    cinfo.restart_in_rows = j.restartInterval;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(j.w) * cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < j.w; x++)
            for (int c = 0; c < cinfo.input_components; c++)
                row[static_cast<size_t>(x) * cinfo.input_components + c] = Sample(x, y, c);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

Decoded DecodeJpeg(const std::string& bytes)
{
    Decoded d;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = Throw;
    jerr.output_message = Quiet;
    // Read through a stdio stream, as the loader reads its file: on some broken files
    // libjpeg's decode depends on how its source hands it the bytes, and its memory source
    // (all at once) then gives other pixels than its stdio source (4 096 bytes a read).
    FILE* stream = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (stream == nullptr)
        throw std::runtime_error("fmemopen failed");
    jpeg_create_decompress(&cinfo);
    try {
        jpeg_stdio_src(&cinfo, stream);
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        d.w = static_cast<int>(cinfo.output_width);
        d.h = static_cast<int>(cinfo.output_height);
        d.components = cinfo.output_components;
        const size_t stride = static_cast<size_t>(d.w) * d.components;
        d.pixels.resize(stride * d.h);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW r = &d.pixels[cinfo.output_scanline * stride];
            jpeg_read_scanlines(&cinfo, &r, 1);
        }
        jpeg_finish_decompress(&cinfo);
    } catch (...) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(stream);
        throw;
    }
    jpeg_destroy_decompress(&cinfo);
    std::fclose(stream);
    return d;
}

size_t FindMarker(const std::string& bytes, unsigned char code)
{
    for (size_t i = 0; i + 1 < bytes.size(); i++)
        if (static_cast<unsigned char>(bytes[i]) == 0xFF &&
            static_cast<unsigned char>(bytes[i + 1]) == code)
            return i + 2;
    return std::string::npos;
}

}  // namespace harness
