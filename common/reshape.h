// Reshape callbacks shared by the programs: viewport, then a 45-degree perspective (near 1,
// far 500) with the aspect w / h taken in floating point. All three return with
// GL_PROJECTION selected; each Draw selects GL_MODELVIEW itself.
#pragma once

// Two ways to the same depth test. In exo2 to exo5 it comes on in Reshape, with the view
// that needs it: GLUT reshapes before the first frame, so that frame is already tested, and
// each resize enables it again, which changes nothing. exo6 gathers the fixed GL state at
// start-up, lighting included, and enables the test there once; nothing disables it, so its
// Reshape leaves it alone. Without any enable, what is drawn last would cover the rest, as in
// exo1.
void ReshapePlain(int w, int h);        // no depth buffer (exo1)
void ReshapeEnableDepth(int w, int h);  // enables the depth test on every call (exo2 to exo5)
void ReshapeClearDepth(int w, int h);   // sets the depth clear value only (exo6 to exo9)
