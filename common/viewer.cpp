/*
 * Moves the world opposite the eye and flips GL switches.
 */
#include "viewer.h"

void ApplyViewpoint(double phi, double theta, double px, double py, double pz)
{
    // Vertices undergo the translation first, this pitch last.
    glRotated(phi, 1, 0, 0);
    glRotated(theta, 0, 1, 0);
    glTranslated(-px, -py, -pz);
}

void Toggle(GLenum cap)
{
    if (glIsEnabled(cap))
        glDisable(cap);
    else
        glEnable(cap);
}
