// Reshape callbacks shared by the programs: viewport, then a 45-degree perspective (near 1,
// far 500) with the aspect w / h taken in floating point. All three return with
// GL_PROJECTION selected; each Draw selects GL_MODELVIEW itself.
#pragma once

void ReshapePlain(int w, int h);        // no depth buffer (exo1)
void ReshapeEnableDepth(int w, int h);  // enables the depth test on every call (exo2 to exo5)
void ReshapeClearDepth(int w, int h);   // sets the depth clear value only; the depth test is
                                        // enabled once at start-up (exo6 to exo9)
