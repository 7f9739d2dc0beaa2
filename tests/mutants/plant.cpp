// Makes the faulty copy of the sources for one fault of the table, at build time:
//   plant TABLE ID SOURCE_ROOT OUTPUT_ROOT FILE...
// copies each FILE (relative to SOURCE_ROOT) to OUTPUT_ROOT/FILE, the fault's own file with
// its one line replaced. It fails, and with it the build, when the table is malformed, has no
// such fault, or the fault's original line is not in its file exactly once. A copy whose
// bytes are already right is left alone, so that nothing is rebuilt for nothing.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "faults.h"

namespace fs = std::filesystem;

namespace {

bool Read(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool WriteIfChanged(const std::string& path, const std::string& text)
{
    std::string old;
    if (Read(path, old) && old == text)
        return true;
    std::error_code e;
    fs::create_directories(fs::path(path).parent_path(), e);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: plant TABLE ID SOURCE_ROOT OUTPUT_ROOT FILE...\n");
        return 2;
    }
    const std::string table = argv[1], id = argv[2], sourceRoot = argv[3], outputRoot = argv[4];
    std::string error;
    const std::vector<mutants::Fault> faults = mutants::ReadFaults(table, &error);
    if (faults.empty()) {
        std::fprintf(stderr, "plant: %s\n", error.c_str());
        return 1;
    }
    const mutants::Fault* fault = nullptr;
    for (const auto& f : faults)
        if (f.id == id)
            fault = &f;
    if (fault == nullptr) {
        std::fprintf(stderr, "plant: no fault %s in %s\n", id.c_str(), table.c_str());
        return 1;
    }
    bool planted = false;
    for (int i = 5; i < argc; i++) {
        const std::string file = argv[i];
        std::string text;
        if (!Read(sourceRoot + "/" + file, text)) {
            std::fprintf(stderr, "plant: cannot read %s/%s\n", sourceRoot.c_str(), file.c_str());
            return 1;
        }
        if (file == fault->file) {
            if (!mutants::Plant(*fault, text, &error)) {
                std::fprintf(stderr, "plant: %s:%d: %s\n", table.c_str(), fault->line, error.c_str());
                return 1;
            }
            planted = true;
        }
        if (!WriteIfChanged(outputRoot + "/" + file, text)) {
            std::fprintf(stderr, "plant: cannot write %s/%s\n", outputRoot.c_str(), file.c_str());
            return 1;
        }
    }
    if (!planted) {
        std::fprintf(stderr, "plant: fault %s is in %s, which is not among the files copied\n", id.c_str(),
                     fault->file.c_str());
        return 1;
    }
    return 0;
}
