// Reads a JPEG picture into a 256 x 256 RGB texel image, row 0 being the picture's top row.
#pragma once

#include <GL/gl.h>

// Decodes `fichier` (opened by that name, so relative to the working directory) into
// `texture`, 256 rows of 256 texels of 3 bytes. A call that returns has delivered the whole
// picture: a file that cannot be opened, is not 256 x 256 or does not decode to three colour
// components ends the process with a one-line message and exit status 1, as do the faults
// that libjpeg finds itself (with libjpeg's own message).
void LoadJpegImage(const char* fichier, GLubyte (*texture)[256][3]);
