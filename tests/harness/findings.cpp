// Failures said in the lab's words, for scripts/check's report: each Say records a message of
// the checker's table with its values in the test's record (findings.tsv), and gives the
// English sentence for GoogleTest's own message. Pictures that differ are also saved there,
// with what they show diagnosed.

#include "harness.h"
#include "jpegfiles.h"
#include "messages.h"
#include "record.h"

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace harness {

namespace {

std::vector<record::FindingRow> findings;

class FindingListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { findings.clear(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const std::string dir = RecordFolder();
        if (dir.empty() || findings.empty())
            return;
        std::error_code e;
        std::filesystem::create_directories(dir, e);
        std::ofstream f(dir + "/" + record::findingFile, std::ios::app | std::ios::binary);
        for (const record::FindingRow& r : findings)
            f << r.Write();
    }
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FindingListener);
    return true;
}();

using Texels = std::vector<unsigned char>;

// The texel a picture shows at (x, y) after one of the usual mistakes.
struct Mistake {
    const char* id;
    int (*x)(int, int);
    int (*y)(int, int);
    bool swapRedBlue;
};
const Mistake mistakes[] = {
    {"picture.upside-down", [](int x, int) { return x; }, [](int, int y) { return 255 - y; }, false},
    {"picture.mirrored", [](int x, int) { return 255 - x; }, [](int, int y) { return y; }, false},
    {"picture.half-turn", [](int x, int) { return 255 - x; }, [](int, int y) { return 255 - y; }, false},
    {"picture.transposed", [](int, int y) { return y; }, [](int x, int) { return x; }, false},
    {"picture.quarter", [](int, int y) { return y; }, [](int x, int) { return 255 - x; }, false},
    {"picture.quarter", [](int, int y) { return 255 - y; }, [](int x, int) { return x; }, false},
    {"picture.channels", [](int x, int) { return x; }, [](int, int y) { return y; }, true},
};

// Mean difference per channel between `got` and `want` seen through mistake m (null: none).
double Difference(const std::string& got, const Texels& want, const Mistake* m)
{
    double sum = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const int sx = m ? m->x(x, y) : x, sy = m ? m->y(x, y) : y;
            const unsigned char* w = &want[(static_cast<size_t>(sy) * 256 + sx) * 3];
            const unsigned char* g = reinterpret_cast<const unsigned char*>(&got[(static_cast<size_t>(y) * 256 + x) * 3]);
            for (int c = 0; c < 3; c++) {
                const int wc = m && m->swapRedBlue ? w[2 - c] : w[c];
                sum += std::abs(wc - g[c]);
            }
        }
    return sum / (256.0 * 256 * 3);
}

void SavePicture(const std::string& path, const unsigned char* rgb)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 256;
    png.height = 256;
    png.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&png, path.c_str(), 0, rgb, 0, nullptr);
}

const char* const faceNames[6] = {"+X", "+Z", "-X", "-Z", "+Y", "-Y"};

std::string FileOf(int face)
{
    return face == 0 ? "texture.jpg" : "face" + std::to_string(face) + ".jpg";
}

}  // namespace

std::string Say(const std::string& id, const std::vector<std::pair<std::string, std::string>>& values)
{
    findings.push_back({id, values});
    return messages::Say(id, values, messages::Lang::En);
}

std::string Num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
}

std::string PictureDiffers(const std::string& program, const std::string& dir, int face, const std::string& uploaded)
{
    const std::string file = FileOf(face);
    messages::Values v{{"program", program}, {"file", file}};
    if (face > 0)
        v.push_back({"face", faceNames[(face - 1) % 6]});
    const Decoded want = DecodeJpeg(ReadFile(dir + "/" + file));
    std::string diagnosis;
    messages::Values dv;
    if (want.pixels.size() != 196608) {
        diagnosis = "picture.other-file";
    } else if (uploaded.size() != 196608) {
        diagnosis = "picture.none";
    } else {
        for (const Mistake& m : mistakes)
            if (diagnosis.empty() && Difference(uploaded, want.pixels, &m) < 1.0)
                diagnosis = m.id;
        for (int k = 1; diagnosis.empty() && face > 0 && k <= 6; k++) {
            if (k == face)
                continue;
            const Decoded other = DecodeJpeg(ReadFile(dir + "/" + FileOf(k)));
            if (other.pixels.size() == 196608 && Difference(uploaded, other.pixels, nullptr) < 1.0) {
                diagnosis = "picture.other-face";
                dv.push_back({"other", FileOf(k) + " (" + faceNames[k - 1] + ")"});
            }
        }
        if (diagnosis.empty()) {
            int n = 0;
            for (size_t i = 0; i < 196608; i += 3)
                n += std::memcmp(&uploaded[i], &want.pixels[i], 3) != 0;
            if (Difference(uploaded, want.pixels, nullptr) > 24) {
                diagnosis = "picture.other-file";
            } else {
                diagnosis = "picture.differs";
                dv.push_back({"n", std::to_string(n)});
            }
        }
    }
    dv.push_back({"file", file});
    v.push_back({"diagnosis_id", diagnosis});
    for (const auto& [k, x] : dv)
        v.push_back({"d_" + k, x});
    v.push_back({"diagnosis", messages::Say(diagnosis, dv, messages::Lang::En)});
    // Both pictures beside each other in the report: what the file holds and what was uploaded.
    const std::string rec = RecordFolder();
    if (!rec.empty()) {
        std::error_code e;
        std::filesystem::create_directories(rec, e);
        const std::string base = "picture-" + std::to_string(face) + "-" + std::to_string(findings.size());
        if (want.pixels.size() == 196608) {
            SavePicture(rec + "/" + base + "-expected.png", want.pixels.data());
            v.push_back({"expected_image", base + "-expected.png"});
        }
        if (uploaded.size() == 196608) {
            SavePicture(rec + "/" + base + "-observed.png", reinterpret_cast<const unsigned char*>(uploaded.data()));
            v.push_back({"observed_image", base + "-observed.png"});
        }
    }
    return Say("picture", v);
}

}  // namespace harness
