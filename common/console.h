// The help text that the interactive programs print on standard output before their window
// opens. `titre` is the program's window title, which is also the text's first line. Every
// line is flushed at its newline, so it shows at once on a pipe or in a file.
#pragma once

void Console(const char* titre);                     // viewpoint and cube controls (exo5)
void ConsoleWithLight(const char* titre);            // and the light switch (exo6)
void ConsoleWithLightAndTexture(const char* titre);  // and the texture switch (exo7 to exo9)
