// docs/images/exo4.gif, the animation of exo4 in the README, is made by scripts/screenshots
// from every 40th frame of exo4's first 4 800. This test decodes the committed file, composes
// its pictures as a viewer shows them one after the other, and compares each with the frame
// exo4 draws now, as the gallery's pictures are compared (compare.h): an animation that no
// longer shows what exo4 draws, or that a tool has spoilt, fails here.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <sstream>
#include <string>
#include <vector>

#include "compare.h"
#include "harness.h"

namespace {

using namespace gallery;
using harness::Options;
using harness::Result;
using harness::RunProgram;
using harness::WithPictures;

// The frames of the animation, as scripts/screenshots takes them (its animation_frames).
constexpr long kStep = 40;
constexpr long kPictures = 120;

const char* const kRedo = "Run scripts/screenshots to make the animation again (and commit docs/images).";

// Decodes a GIF into the pictures a viewer shows, each drawn over what the one before left as
// its disposal method says. Empty message: decoded. A pixel left transparent is an error: the
// frames it stands for have none.
std::string LoadGif(const std::string& path, std::vector<Picture>& out)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr)
        return GifErrorString(error);
    // DGifSlurp puts interlaced rows back in order.
    if (DGifSlurp(gif) != GIF_OK) {
        const std::string why = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return why;
    }
    const int w = gif->SWidth, h = gif->SHeight;
    Picture canvas;
    canvas.w = w;
    canvas.h = h;
    canvas.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    std::vector<bool> opaque(static_cast<size_t>(w) * h, false);
    std::string why;
    for (int i = 0; i < gif->ImageCount && why.empty(); i++) {
        const SavedImage& im = gif->SavedImages[i];
        const GifImageDesc& d = im.ImageDesc;
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
        GraphicsControlBlock gcb;
        DGifSavedExtensionToGCB(gif, i, &gcb);  // sets the defaults where the picture has none
        const std::string which = "picture " + std::to_string(i);
        if (map == nullptr) {
            why = which + " has no colour table";
            break;
        }
        if (d.Left < 0 || d.Top < 0 || d.Width < 0 || d.Height < 0 || d.Left + d.Width > w ||
            d.Top + d.Height > h) {
            why = which + " lies outside the screen";
            break;
        }
        const Picture before = canvas;
        const std::vector<bool> opaqueBefore = opaque;
        for (int y = 0; y < d.Height && why.empty(); y++)
            for (int x = 0; x < d.Width; x++) {
                const int c = im.RasterBits[static_cast<size_t>(y) * d.Width + x];
                if (c == gcb.TransparentColor)
                    continue;
                if (c >= map->ColorCount) {
                    why = which + " uses colour " + std::to_string(c) + " of a table of " +
                          std::to_string(map->ColorCount);
                    break;
                }
                const size_t k = static_cast<size_t>(d.Top + y) * w + d.Left + x;
                canvas.rgb[k * 3 + 0] = map->Colors[c].Red;
                canvas.rgb[k * 3 + 1] = map->Colors[c].Green;
                canvas.rgb[k * 3 + 2] = map->Colors[c].Blue;
                opaque[k] = true;
            }
        for (size_t k = 0; k < opaque.size() && why.empty(); k++)
            if (!opaque[k])
                why = which + " leaves (" + std::to_string(k % w) + ", " + std::to_string(k / w) +
                      ") transparent";
        out.push_back(canvas);
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = d.Top; y < d.Top + d.Height; y++)
                for (int x = d.Left; x < d.Left + d.Width; x++)
                    opaque[static_cast<size_t>(y) * w + x] = false;
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = before;
            opaque = opaqueBefore;
        }
    }
    DGifCloseFile(gif, &error);
    return why;
}

TEST(AnimationTest, CommittedAnimationShowsWhatExo4Draws)
{
    const std::string committed = std::string(GX42_SOURCE_DIR) + "/docs/images/exo4.gif";
    std::vector<Picture> gif;
    const std::string bad = LoadGif(committed, gif);
    ASSERT_EQ(bad, "") << "docs/images/exo4.gif cannot be read. " << kRedo;
    ASSERT_EQ(static_cast<long>(gif.size()), kPictures)
        << "docs/images/exo4.gif has another number of pictures. " << kRedo;

    Options o = WithPictures();
    for (long k = 0; k < kPictures; k++)
        o.frames.push_back(std::to_string(k * kStep));
    o.exitAfter = (kPictures - 1) * kStep + 1;
    const Result r = RunProgram("exo4", o, 240);
    ASSERT_EQ(r.status, 0) << "exo4 did not draw its first " << o.exitAfter << " frames: " << r.err;

    std::ostringstream stale;
    int staleCount = 0;
    for (long k = 0; k < kPictures; k++) {
        const long n = k * kStep;
        Picture frame;
        const std::string path = o.dir + "/frame-" + std::to_string(n) + ".png";
        ASSERT_EQ(Load(path, frame), "") << path;
        ASSERT_EQ(gif[k].w, frame.w) << "docs/images/exo4.gif has another size. " << kRedo;
        ASSERT_EQ(gif[k].h, frame.h) << "docs/images/exo4.gif has another size. " << kRedo;
        const Difference d = Compare(gif[k], frame);
        const long allowed = static_cast<long>(kShare * frame.w * frame.h);
        if (d.unmatched > allowed && staleCount++ < 5)
            stale << "\n  picture " << k << " (frame " << n << "): " << d.unmatched << " pixels differ by more than "
                  << kLevels << " levels even allowing a shift of " << kShift << " pixel (" << allowed
                  << " allowed), in the box (" << d.left << ", " << d.top << ") - (" << d.right << ", "
                  << d.bottom << ")";
    }
    EXPECT_EQ(staleCount, 0) << "docs/images/exo4.gif is out of date: " << staleCount << " of " << kPictures
                             << " pictures differ from the frames exo4 draws now (the first ones below; "
                             << "GX42_KEEP=1 keeps the frames, in " << o.dir << ")." << stale.str() << "\n"
                             << kRedo;
}

}  // namespace
