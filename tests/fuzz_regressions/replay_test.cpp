// Every file under fuzz/regressions/<target>/ (inputs that once crashed or
// broke a harness check) and fuzz/corpus/<target>/ (the seeds) runs through
// the harness body of its target, one test per file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/harness/harness.h"

namespace fs = std::filesystem;

namespace {
// TARGET is the name of the folder the file was found in, matched against the harness's fuzz
// targets.
struct InputFile {
    std::string target;
    fs::path path;
};
// Shown by gtest (and in CTest's names) as the file, not as raw bytes.
void PrintTo(const InputFile& f, std::ostream* os) {
    *os << f.target << "/" << f.path.filename().string();
}

// Collects regular files one folder level below SQZ_FUZZ_DIR/KIND, each folder naming a target; a
// missing root gives an empty list. Directory iteration order is unspecified, so sorting by path
// fixes the order, and with it the index in each test name.
std::vector<InputFile> InputsUnder(const char* kind) {
    std::vector<InputFile> found;
    const fs::path root = fs::path(SQZ_FUZZ_DIR) / kind;
    if (!fs::is_directory(root)) return found;
    for (const auto& dir : fs::directory_iterator(root)) {
        if (!dir.is_directory()) continue;
        for (const auto& f : fs::directory_iterator(dir.path()))
            if (f.is_regular_file()) found.push_back({dir.path().filename().string(), f.path()});
    }
    std::sort(found.begin(), found.end(),
              [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
    return found;
}

// Reads the file in 4096-byte pieces. A file that cannot be opened yields no bytes and is still
// replayed as empty input.
std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(p.string().c_str(), "rb")) {
        uint8_t buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

std::string TestName(const testing::TestParamInfo<InputFile>& info) {
    std::string name = info.param.target + "_" + info.param.path.filename().string();
    // gtest names take only letters, digits and underscores, so every other character becomes an
    // underscore. The appended index keeps apart two files that map to the same name.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(info.index);
}

void Replay(const InputFile& in) {
    const FuzzTarget* target = FindFuzzTarget(in.target);
    ASSERT_NE(target, nullptr) << "folder names no fuzz target: " << in.path;
    const std::vector<uint8_t> bytes = ReadAll(in.path);
    // Only HarnessFailure becomes a failure naming the file; any other exception escapes to gtest.
    try {
        target->run(bytes.data(), bytes.size());
    } catch (const HarnessFailure& e) {
        FAIL() << in.path << ": " << e.what();
    }
}

class Regression : public testing::TestWithParam<InputFile> {};
TEST_P(Regression, ReplaysCleanly) {
    Replay(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Fuzz, Regression, testing::ValuesIn(InputsUnder("regressions")), TestName);
// Lets the suite have no inputs, as when the regressions folder is absent or empty.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Regression);

class Seed : public testing::TestWithParam<InputFile> {};
TEST_P(Seed, ReplaysCleanly) {
    Replay(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Fuzz, Seed, testing::ValuesIn(InputsUnder("corpus")), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Seed);
} // namespace

// A harness without seeds would start every campaign from nothing, and a
// misspelt folder would never be replayed.
TEST(FuzzLayout, EveryTargetHasSeedsAndEveryFolderATarget) {
    // Each registered target needs a non-empty corpus folder.
    for (const FuzzTarget& t : FuzzTargets()) {
        const fs::path dir = fs::path(SQZ_FUZZ_DIR) / "corpus" / t.name;
        EXPECT_TRUE(fs::is_directory(dir) && !fs::is_empty(dir)) << "no seeds for " << t.name;
    }
    // Each folder under corpus and regressions must name a registered target; a kind whose root
    // folder is missing is skipped.
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path root = fs::path(SQZ_FUZZ_DIR) / kind;
        if (!fs::is_directory(root)) continue;
        for (const auto& dir : fs::directory_iterator(root))
            EXPECT_NE(FindFuzzTarget(dir.path().filename().string()), nullptr)
                << dir.path() << " names no fuzz target";
    }
}
