#include "console.h"

#include <iostream>

// The texts are ISO-8859-1 bytes, one byte per accented letter. std::endl, not '\n': each
// line is flushed as it is written, so it shows at once on a pipe or in a file, before the
// window opens.
static void Ligne(const char* texte)
{
    std::cout << texte << std::endl;
}

static void Aide(const char* titre, int vrac)
{
    const char* const trait = "---------------------";

    Ligne(titre);
    Ligne("");
    Ligne("CONTR\xD4LE POINT DE VUE");
    Ligne(trait);
    Ligne("Rotation : souris");
    // The AZERTY keys in W, A, S, D's place, named as on their keycaps; only the lower-case
    // letters walk (MoveEye does no case folding), so with Caps Lock on nothing moves.
    Ligne("Se d\xE9placer : Z,Q,S,D");
    Ligne("Monter/descendre : +,-");
    Ligne("");
    Ligne("CONTR\xD4LE CUBE");
    Ligne(trait);
    Ligne("Tourner : home,end");
    Ligne("D\xE9placer : fl\xE8" "ches dir.");
    Ligne("Monter/descendre : pgup,pgdown");
    Ligne("");
    if (vrac == 0)
        return;
    Ligne("VRAC");
    Ligne(trait);
    Ligne("Lumi\xE8res : l");
    if (vrac == 2)
        Ligne("Textures : t");
}

void Console(const char* titre)
{
    Aide(titre, 0);
}

void ConsoleWithLight(const char* titre)
{
    Aide(titre, 1);
}

void ConsoleWithLightAndTexture(const char* titre)
{
    Aide(titre, 2);
}
