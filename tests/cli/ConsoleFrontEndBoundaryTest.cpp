// The console front end's boundary for failures that are no failed load, run
// in process. The program's digests are replaced at link time by ones that
// throw what a test chooses, as a digest library that refuses or a memory that
// runs out does, for the one image of kFaultySize bytes.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "cli/ConsoleFrontEnd.h"
#include "inspect/dump/Digests.h"
#include "tests/support/Paths.h"
#include "tests/support/StringOutput.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

constexpr std::size_t kFaultySize = 768;
// What the digests of the faulty image throw; nothing when empty.
std::function<void()> digestFault;

}  // namespace

Digests ComputeDigests(std::span<const std::uint8_t> bytes, DigestChoice) {
    if (bytes.size() == kFaultySize && digestFault) digestFault();
    return {};
}

namespace {

using testing::RomImage;
using testing::TempFolder;
using testing::U16;
using Json = nlohmann::ordered_json;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class ConsoleFrontEndBoundary : public ::testing::Test {
protected:
    void TearDown() override { digestFault = nullptr; }

    Outcome Run(const std::vector<std::string>& arguments) {
        std::vector<std::u16string> wide;
        for (const auto& argument : arguments) wide.push_back(U16(argument));
        testing::StringOutput out, err;
        const int status = RunConsoleFrontEnd(BuiltInCatalogue(), wide, out, err);
        return {status, out.str(), err.str()};
    }

    std::string Image(const char* name, std::size_t size) {
        return images.Write(name, RomImage(1, 4, {0x04, 0x06, 0x19, 0x89}, 0x07, false, size)).string();
    }

    TempFolder images;
    const std::string first = Image("first.img", 256);
    const std::string faulty = Image("faulty.img", kFaultySize);
    const std::string last = Image("last.img", 256);
};

TEST_F(ConsoleFrontEndBoundary, AnExceptionOfTheStandardLibraryFailsItsFileAlone) {
    const struct {
        const char* name;
        std::function<void()> fault;
        std::string error;
    } cases[] = {
        {"the digest library refusing", [] { throw std::runtime_error("librhash cannot compute a digest"); },
         "librhash cannot compute a digest."},
        {"memory running out", [] { throw std::bad_alloc(); }, std::string(std::bad_alloc().what()) + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        digestFault = c.fault;
        const Outcome run = Run({"--json", first, faulty, last});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "quenlow-cli: " + faulty + ": " + c.error + "\n");
        const Json results = Json::parse(run.out);
        ASSERT_EQ(results.size(), 3u) << run.out;
        EXPECT_EQ(results[0]["path"], first);
        EXPECT_TRUE(results[0].contains("dump"));
        EXPECT_EQ(results[1], (Json{{"path", faulty}, {"error", c.error}}));
        EXPECT_EQ(results[2]["path"], last);
        EXPECT_TRUE(results[2].contains("dump"));
    }
}

// Nothing the program throws is of another kind; should anything be, the run
// stops where it is, and the report so far is still one JSON array.
TEST_F(ConsoleFrontEndBoundary, AnExceptionOfNoKnownKindStopsTheRunAndClosesTheReport) {
    digestFault = [] { throw 42; };
    const Outcome run = Run({"--json", first, faulty, last});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quenlow-cli: a failure of an unknown kind\n");
    const Json results = Json::parse(run.out);
    ASSERT_EQ(results.size(), 1u) << run.out;
    EXPECT_EQ(results[0]["path"], first);
}

}  // namespace
}  // namespace quenlow
