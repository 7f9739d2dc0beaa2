// Preloaded into exo8 by the loader's tests: right after the program's fopen of its picture
// succeeds, it changes the file behind the open stream, as another process could between the
// open and the decode. GX42_AFTER_OPEN says what to do once the program has opened the file
// named GX42_AFTER_OPEN_FILE (the name as the program passes it, e.g. "texture.jpg"):
//   truncate:N    cut the file to N bytes
//   unlink        remove its name (the open stream still reads it)
//   replace:PATH  rename PATH over it (the open stream still reads the old file)

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool done = false;

void Act(const char* path)
{
    const char* file = std::getenv("GX42_AFTER_OPEN_FILE");
    const char* action = std::getenv("GX42_AFTER_OPEN");
    if (done || file == nullptr || action == nullptr || std::strcmp(path, file) != 0)
        return;
    done = true;
    int r = 0;
    if (std::strncmp(action, "truncate:", 9) == 0)
        r = truncate(path, std::atol(action + 9));
    else if (std::strcmp(action, "unlink") == 0)
        r = unlink(path);
    else if (std::strncmp(action, "replace:", 8) == 0)
        r = std::rename(action + 8, path);
    else
        r = -1;
    // A test whose file was not changed would prove nothing: say so where the test looks.
    if (r != 0)
        std::fprintf(stderr, "afteropen: could not %s %s\n", action, path);
}

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

FILE* fopen(const char* path, const char* mode)
{
    static auto real = Next<FILE* (*)(const char*, const char*)>("fopen");
    FILE* f = real(path, mode);
    if (f != nullptr)
        Act(path);
    return f;
}

FILE* fopen64(const char* path, const char* mode)
{
    static auto real = Next<FILE* (*)(const char*, const char*)>("fopen64");
    FILE* f = real(path, mode);
    if (f != nullptr)
        Act(path);
    return f;
}

}  // extern "C"
