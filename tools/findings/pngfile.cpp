/*
 * Decodes a PNG file into packed RGB rows with libpng's simplified API. The header is read first,
 * so the size can be checked before memory is set aside for pixels.
 */
#include "pngfile.h"

#include <png.h>

#include "text.h"

namespace pngfile {

Read Load(const std::string& path, Picture& p, std::string* why, int largest)
{
    std::string ignored;
    std::string& reason = why != nullptr ? *why : ignored;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    const std::string bytes = text::ReadFile(path);
    if (bytes.empty()) {
        reason = "no regular file, or an empty one";
        return Read::unreadable;
    }
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        reason = png.message;
        return Read::unreadable;
    }
    // With the default limit of 4096, the pixel buffer stays within 4096 x 4096 x 3 = 50,331,648
    // bytes.
    if (png.width > static_cast<png_uint_32>(largest) || png.height > static_cast<png_uint_32>(largest)) {
        png_image_free(&png);
        reason = std::to_string(png.width) + " x " + std::to_string(png.height);
        return Read::tooLarge;
    }
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer from it.
    png.format = PNG_FORMAT_RGB;
    p.w = static_cast<int>(png.width);
    p.h = static_cast<int>(png.height);
    p.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, p.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        reason = png.message;
        return Read::undecodable;
    }
    return Read::ok;
}

}  // namespace pngfile
