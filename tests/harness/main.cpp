// The main of the suite's test programs: the harness's X server and test records are set up
// (harness::Install), and when scripts/check asks for a report
// (GX42_REPORT_DIR), each test process also writes its GoogleTest XML file there, under a
// name of its own: ctest runs every test in a process of its own, many at a time.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"

int main(int argc, char** argv)
{
    const char* report = std::getenv("GX42_REPORT_DIR");
    bool given = false;
    for (int i = 1; i < argc; i++)
        given = given || std::strncmp(argv[i], "--gtest_output", 14) == 0;
    if (report != nullptr && *report != 0 && !given) {
        std::string program = argv[0];
        program = program.substr(program.find_last_of('/') + 1);
        GTEST_FLAG_SET(output, "xml:" + std::string(report) + "/gtest/" + program + "-" +
                                   std::to_string(getpid()) + ".xml");
    }
    ::testing::InitGoogleTest(&argc, argv);
    harness::Install();
    return RUN_ALL_TESTS();
}
