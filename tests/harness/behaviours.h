// The behaviours the suite checks, in the words a teacher reads: every test names one of them
// with its level (GX42_CHECKS), the planted faults name the ones they break
// (tests/mutants/faults.txt), and the report groups its results by them. One list for all
// three, so that a fault's blame and a test's record cannot drift apart.
#pragma once

#include <algorithm>
#include <array>
#include <string>

namespace behaviours {

inline constexpr std::array<const char*, 24> all = {
    "window",               // the window, its title, size, place, buffers and clear colour
    "start-up",             // the start-up calls, in order, with their arguments
    "projection and reshape",
    "quad and axes",        // exo1's scene
    "depth test",
    "coloured cube",        // exo2 and exo3's cube and axes
    "axes",                 // the axes of the animated scenes
    "display lists",
    "animation",            // cubes A, B and C: their angles and cube C's orbit
    "frame, call by call",  // a frame's calls in order
    "help text",
    "walking eye",          // z, s, q, d, + and -
    "pointer",              // the view turned by the pointer
    "cube keys",            // arrows, page keys, home and end
    "input in the frame",   // where input reaches a frame's calls
    "light",                // light 0 and the l key
    "checker texture",
    "textured cube",
    "t key",
    "JPEG loader",
    "pictures on the faces",
    "runs and closes",      // standard error, a long run, closing the window
    "input storm",
    "unwatched run",        // the window with nothing preloaded shows the frames grabbed
};

inline bool Known(const std::string& b)
{
    return std::find(all.begin(), all.end(), b) != all.end();
}

}  // namespace behaviours
