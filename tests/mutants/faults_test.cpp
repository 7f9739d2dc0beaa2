// The fault table's reader: what an entry says it breaks, and the entries it refuses.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "faults.h"

namespace {

std::vector<mutants::Fault> Read(const std::string& table, std::string* error)
{
    // mkstemp writes the chosen name over the X's, so the path is an array and not a pointer to a
    // literal.
    char path[] = "/tmp/gx42-faults-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    std::fputs(table.c_str(), f);
    // Closing flushes the text to the file and closes fd with it; without this, ReadFaults could
    // find the table empty or cut short.
    std::fclose(f);
    auto r = mutants::ReadFaults(path, error);
    std::remove(path);
    return r;
}

// A whole entry but for "fails" or "reason": alone it is refused, and the lines a test appends
// decide the outcome.
const std::string head = "fault exo5-x\nexercises exo5\nfile exo5/main.cpp\noriginal a();\nreplacement b();\n";

}  // namespace

TEST(FaultTable, EachFailsLineNamesALevelAndABehaviour)
{
    std::string error;
    const auto f = Read(head + "fails seen walking eye\nfails drawn input in the frame\n", &error);
    // Stops the test before f[0] is read from an empty result.
    ASSERT_EQ(f.size(), 1u) << error;
    ASSERT_EQ(f[0].fails.size(), 2u);
    EXPECT_EQ(f[0].fails[0].level, "seen");
    EXPECT_EQ(f[0].fails[0].behaviour, "walking eye");
    EXPECT_EQ(f[0].fails[1].level, "drawn");
    EXPECT_EQ(f[0].fails[1].behaviour, "input in the frame");
}

TEST(FaultTable, RefusesWhatNoTestCanRecord)
{
    // `why` describes the case in the failure output; it is not compared with the reader's
    // message.
    struct {
        std::string table, why;
    } cases[] = {
        {head + "fails walking eye\n", "no level"},
        {head + "fails seen walking eyes\n", "a behaviour no test records"},
        {head + "fails seen DoubleAndFloat/EyeTest.MovementKeysFollowTheKeyTable/exo5\n", "a test's name"},
        {head + "fails seen walking eye\nfails seen walking eye\n", "the same twice"},
        {"fault variant-exo5-x\nexercises exo5\nfile exo5/main.cpp\noriginal a();\nreplacement b();\n"
         "fails seen walking eye\n",
         "a variant that fails a seen check"},
        {head, "neither a behaviour nor a reason"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(Read(c.table, &error).empty()) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}
