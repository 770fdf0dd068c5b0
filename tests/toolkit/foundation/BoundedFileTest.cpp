#include "toolkit/foundation/BoundedFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDirectory.h"

using tk::FileReadResult;

TEST(BoundedFile, ReadsARegularFileAndRefusesEverythingElseAtOnce) {
    TempDirectory dir;
    dir.write("plain.json", "{\"a\": 1}");
    std::string text, problem;
    EXPECT_EQ(tk::readBoundedFile(dir.file("plain.json"), text, problem), FileReadResult::Read);
    EXPECT_EQ(text, "{\"a\": 1}");
    EXPECT_EQ(tk::readBoundedFile(dir.file("none.json"), text, problem), FileReadResult::Missing);
    std::filesystem::create_symlink(dir.file("none.json"), dir.file("dangling"));
    EXPECT_EQ(tk::readBoundedFile(dir.file("dangling"), text, problem), FileReadResult::Missing);

    for (const auto& odd : oddFiles()) {
        std::string path = dir.file("odd-" + std::to_string(&odd - oddFiles().data()));
        odd.place(path);
        EXPECT_EQ(tk::readBoundedFile(path, text, problem), FileReadResult::Damaged) << odd.name;
        EXPECT_FALSE(problem.empty()) << odd.name;
        EXPECT_TRUE(text.empty()) << odd.name;
    }
    // The cap is the caller's.
    EXPECT_EQ(tk::readBoundedFile(dir.file("plain.json"), text, problem, 7),
              FileReadResult::Damaged);
    EXPECT_EQ(problem, "it is larger than 7 bytes");
}

TEST(BoundedFile, ADamagedFileIsSetAsideAndSaidSoInOneLine) {
    TempDirectory dir;
    dir.write("queue.json", "[1]");
    std::vector<std::string> lines;
    tk::reportDamagedFile("Analytics queue", dir.file("queue.json"), "", 2,
                          [&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("has 2 damaged entries, which were ignored"), std::string::npos)
        << lines[0];
    EXPECT_FALSE(std::filesystem::exists(dir.file("queue.json")));
    size_t aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().rfind("queue.json.damaged-", 0), 0u);
        EXPECT_NE(lines[0].find(entry.path().string()), std::string::npos) << lines[0];
        ++aside;
    }
    EXPECT_EQ(aside, 1u);
}
