#include "jpegfiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

namespace harness {

namespace {

unsigned char Valeur(int x, int y, int c)
{
    const int dx = x - 160, dy = y - 100;
    if (dx * dx + dy * dy < 40 * 40)
        return static_cast<unsigned char>(c == 0 ? 240 : c == 1 ? 200 : 40);
    if ((x / 32) % 2 == 0 && y > 180)
        return static_cast<unsigned char>(c == 2 ? 220 : 30);
    const int v = c == 0 ? x : c == 1 ? y : (x + y) / 2;
    return static_cast<unsigned char>(v & 255);
}

struct Erreur {
    jpeg_error_mgr mgr;
    std::string* texte;
};

void Sortie(j_common_ptr cinfo)
{
    char m[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, m);
    throw std::runtime_error(m);
}

void Message(j_common_ptr cinfo)
{
    char m[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, m);
    *reinterpret_cast<Erreur*>(cinfo->err)->texte += std::string(m) + "\n";
}

}  // namespace

std::string MakeJpeg(const Jpeg& j)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = Sortie;
    jpeg_create_compress(&cinfo);
    unsigned char* tampon = nullptr;
    unsigned long taille = 0;
    jpeg_mem_dest(&cinfo, &tampon, &taille);
    cinfo.image_width = j.w;
    cinfo.image_height = j.h;
    const bool quatre = j.espace == Jpeg::Cmyk || j.espace == Jpeg::Ycck;
    cinfo.input_components = j.espace == Jpeg::Gris ? 1 : quatre ? 4 : 3;
    cinfo.in_color_space = j.espace == Jpeg::Gris ? JCS_GRAYSCALE : quatre ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (j.espace == Jpeg::Ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (j.espace == Jpeg::Rgb)
        jpeg_set_colorspace(&cinfo, JCS_RGB);  // stored as RGB, with an Adobe marker
    jpeg_set_quality(&cinfo, j.qualite, TRUE);
    if (j.plein)
        for (int c = 0; c < cinfo.num_components; c++)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    if (j.progressif)
        jpeg_simple_progression(&cinfo);
    cinfo.arith_code = j.arithmetique ? TRUE : FALSE;
    cinfo.restart_in_rows = j.redemarrage;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> ligne(static_cast<size_t>(j.w) * cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < j.w; x++)
            for (int c = 0; c < cinfo.input_components; c++)
                ligne[static_cast<size_t>(x) * cinfo.input_components + c] = Valeur(x, y, c);
        JSAMPROW r = ligne.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string octets(reinterpret_cast<char*>(tampon), taille);
    jpeg_destroy_compress(&cinfo);
    std::free(tampon);
    return octets;
}

Decoded DecodeJpeg(const std::string& octets)
{
    Decoded d;
    jpeg_decompress_struct cinfo;
    Erreur err;
    err.texte = &d.avertissements;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = Sortie;
    err.mgr.output_message = Message;
    jpeg_create_decompress(&cinfo);
    try {
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(octets.data()), octets.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        d.w = static_cast<int>(cinfo.output_width);
        d.h = static_cast<int>(cinfo.output_height);
        d.composantes = cinfo.output_components;
        const size_t pas = static_cast<size_t>(d.w) * d.composantes;
        d.pixels.resize(pas * d.h);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW r = &d.pixels[cinfo.output_scanline * pas];
            jpeg_read_scanlines(&cinfo, &r, 1);
        }
        jpeg_finish_decompress(&cinfo);
    } catch (...) {
        jpeg_destroy_decompress(&cinfo);
        throw;
    }
    jpeg_destroy_decompress(&cinfo);
    return d;
}

size_t FindMarker(const std::string& octets, unsigned char code)
{
    for (size_t i = 0; i + 1 < octets.size(); i++)
        if (static_cast<unsigned char>(octets[i]) == 0xFF &&
            static_cast<unsigned char>(octets[i + 1]) == code)
            return i + 2;
    return std::string::npos;
}

}  // namespace harness
