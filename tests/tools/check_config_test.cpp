// trelkctl check-config: a table of broken files, each with the finding it must give,
// the shipped configuration clean, and nothing sent to a controller.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "tests/tools/child_process.h"
#include "tests/tools/test_folder.h"

namespace trelk::test {
namespace {

std::string Write(const std::filesystem::path& folder, const std::string& text) {
    const std::filesystem::path path = folder / "machine.xml";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// A well-formed axis around one element, on line 3 of the file.
std::string XAxisWith(const std::string& element) {
    return "<TRELKConfig>\n<X-Axis>\n" + element + "\n<CountsPerUnit>100</CountsPerUnit>\n</X-Axis>\n</TRELKConfig>\n";
}

// The system's words for a missing file: Windows has its own.
std::string MissingFileReason() {
#ifdef _WIN32
    return "The system cannot find the file specified";
#else
    return std::generic_category().message(ENOENT);
#endif
}

struct BrokenFile {
    const char* name;
    std::string text;
    const char* finding;  // "FILE:" is put before it
};

TEST(CheckConfig, FindsWhatTheLibraryWouldQuietlyTakeOtherwise) {
    const std::filesystem::path folder = TestFolder();
    const std::vector<BrokenFile> files = {
        {"misspelt element", XAxisWith("<CountsPerUnt>320</CountsPerUnt>"),
         "3: X-Axis/CountsPerUnt: unknown element CountsPerUnt under X-Axis, the library skips it; did you mean "
         "CountsPerUnit?"},
        {"misspelt group member", XAxisWith("<Limits><SoftLimitHigh>5</SoftLimitHigh></Limits>"),
         "3: X-Axis/Limits/SoftLimitHigh: unknown element SoftLimitHigh under X-Axis/Limits, the library skips it; "
         "did you mean SoftLimitHi?"},
        {"letters for a number", XAxisWith("<MaxVelocity>abc</MaxVelocity>"),
         "3: X-Axis/MaxVelocity: 'abc' is not a number: the library reads 0"},
        {"decimal comma", XAxisWith("<MaxAcceleration>12,5</MaxAcceleration>"),
         "3: X-Axis/MaxAcceleration: '12,5' is not a number: the library reads its start, 12"},
        {"fraction for an integer", XAxisWith("<MaxError_F>2.5</MaxError_F>"),
         "3: X-Axis/MaxError_F: '2.5' is not a whole number: the library reads its start, 2"},
        {"unknown word", XAxisWith("<ControlOutput><Type>Steper</Type></ControlOutput>"),
         "3: X-Axis/ControlOutput/Type: 'Steper' is not one of STEPPER, DAC, ECAT (any case): the library reads "
         "none (0); did you mean STEPPER?"},
        {"sensor input out of range", XAxisWith("<Limits><SensorHi>64</SensorHi></Limits>"),
         "3: X-Axis/Limits/SensorHi: '64' is out of range (it takes -1 (none) or 0 to 63): the library refuses the "
         "file"},
        {"integer beyond 32 bits", XAxisWith("<Limits><SoftLimitHi>99999999999</SoftLimitHi></Limits>"),
         "3: X-Axis/Limits/SoftLimitHi: '99999999999' is out of range (it takes any 32-bit integer)"},
        {"float overflow", XAxisWith("<MaxVelocity>1e999</MaxVelocity>"),
         "3: X-Axis/MaxVelocity: '1e999' is out of range (it takes a 32-bit float: magnitude up to 3.4e38)"},
        {"polarity zero", "<TRELKConfig>\n<X-Axis><CountsPerUnit>1</CountsPerUnit></X-Axis>\n"
                          "<EncoderPolarity><Channel_2>0</Channel_2></EncoderPolarity></TRELKConfig>",
         "3: EncoderPolarity/Channel_2: '0' is out of range (it takes -1 or 1): the library stores 1"},
        {"channel with a leading zero", "<TRELKConfig>\n<X-Axis><CountsPerUnit>1</CountsPerUnit></X-Axis>\n"
                                        "<EncoderDebounce><Channel_03>1</Channel_03></EncoderDebounce></TRELKConfig>",
         "3: EncoderDebounce/Channel_03: unknown element Channel_03 under EncoderDebounce"},
        {"repeated element", XAxisWith("<MaxVelocity>1</MaxVelocity><MaxVelocity>2</MaxVelocity>"),
         "3: X-Axis/MaxVelocity: a second MaxVelocity here: the library reads only the first one"},
        {"empty root", "<TRELKConfig/>",
         "1: TRELKConfig: no axis element (X-Axis ... E-Axis): every axis takes the defaults"},
        {"axis without counts per unit", "<TRELKConfig>\n<X-Axis><MaxVelocity>5</MaxVelocity></X-Axis></TRELKConfig>",
         "2: X-Axis: no CountsPerUnit: the library takes the default 0"},
        {"not well-formed", "<TRELKConfig>\n<X-Axis>\n</Y-Axis></TRELKConfig>",
         "3: it is not well-formed XML: Start-end tags mismatch at offset 25: the library refuses the file"},
        {"another root", "<Config><X-Axis/></Config>",
         "1: its root element is Config, not TRELKConfig: the library refuses the file"},
    };
    // A file the library cannot open at all, and one it must not read (it would never end).
    std::vector<std::pair<std::string, std::string>> unreadable = {
        {(folder / "missing.xml").string(), "it cannot be read: " + MissingFileReason()}};
    if (std::filesystem::exists("/dev/zero")) unreadable.emplace_back("/dev/zero", "it is not a regular file");
    for (const auto& [path, finding] : unreadable) {
        SCOPED_TRACE(path);
        const TrelkctlResult result = RunTrelkctl(folder, {"check-config", path});
        EXPECT_EQ(result.exitStatus, 65) << result.out << result.err;
        EXPECT_NE(result.out.find(path + ": " + finding), std::string::npos) << result.out;
    }
    for (const BrokenFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = Write(folder, file.text);
        const TrelkctlResult result = RunTrelkctl(folder, {"check-config", path});
        EXPECT_EQ(result.exitStatus, 65) << result.out << result.err;
        EXPECT_NE(result.out.find(path + ":" + file.finding), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(path + ": 1 finding\n"), std::string::npos) << "one finding only\n" << result.out;
    }
}

TEST(CheckConfig, ShowsTheEffectiveValuesWithTheDefaultsMarked) {
    const std::filesystem::path folder = TestFolder();
    const std::string path = Write(folder,
                                   "<TRELKConfig><X-Axis><CountsPerUnit>320</CountsPerUnit><MaxVelocity>150</MaxVelocity>"
                                   "<Limits><SoftLimitEnable>1</SoftLimitEnable><SoftLimitHi>96000</SoftLimitHi>"
                                   "<SoftLimitLo>-640</SoftLimitLo></Limits><Homing><SensorInput>6</SensorInput>"
                                   "</Homing><ControlOutput><Type>stepper</Type></ControlOutput></X-Axis>"
                                   "<Y-Axis><CountsPerUnit>200</CountsPerUnit></Y-Axis></TRELKConfig>");
    const TrelkctlResult result = RunTrelkctl(folder, {"check-config", path});
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(path + ": no findings\n"), std::string::npos) << result.out;
    // Soft limits in units and counts; what the file leaves out is marked with '*'.
    EXPECT_NE(result.out.find("\nX-Axis 320          150 (9000)             0*            -2.0000 (-640)         "
                              "300.0000 (96000)       6       STEPPER\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\nY-Axis 200          0 (0)*                 0*            off*                   off*  "
                              "                 none*   none*\n"),
              std::string::npos)
        << result.out;
    // The switches as the controller reads them, and what trips the axis.
    EXPECT_NE(result.out.find("\nX-Axis none                   none                   input 6, active high   0*  "
                              "                 none\n"),
              std::string::npos)
        << result.out;
}

TEST(CheckConfig, TheShippedConfigurationsAreCleanAndNothingIsSent) {
    const std::filesystem::path folder = TestFolder();
    sim::Simulator simulator{sim::Options{}};
    ASSERT_TRUE(simulator.Start());
    for (const char* path : {TRELK_SAMPLE_CONFIG, TRELK_TOOLS_TEST_CONFIG}) {
        SCOPED_TRACE(path);
        const TrelkctlResult result = RunTrelkctl(folder, {"check-config", path});
        EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
        EXPECT_NE(result.out.find(std::string(path) + ": no findings\n"), std::string::npos) << result.out;
    }
    EXPECT_TRUE(simulator.Received().empty()) << "check-config sent a datagram";
    const TrelkctlResult combined = RunTrelkctl(folder, {"check-config", TRELK_SAMPLE_CONFIG, "status"});
    EXPECT_EQ(combined.exitStatus, 64);
    EXPECT_NE(combined.err.find("check-config opens no session: give it alone"), std::string::npos) << combined.err;
}

// A session with a file that has findings goes on as the library loads it, after one line.
TEST(CheckConfig, ASessionWithAFileThatHasFindingsWarnsInOneLine) {
    const std::filesystem::path folder = TestFolder();
    sim::Simulator simulator{sim::Options{}};
    ASSERT_TRUE(simulator.Start());
    const std::string path = Write(folder, XAxisWith("<CountsPerUnt>320</CountsPerUnt>"));
    const TrelkctlResult result = RunTrelkctl(folder, {"--config", path, "status"});
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(result.err,
              "trelkctl: warning: the configuration file '" + path +
                  "' has 1 finding; the first (line 3): X-Axis/CountsPerUnt: unknown element CountsPerUnt under "
                  "X-Axis, the library skips it; did you mean CountsPerUnit?; see trelkctl check-config '" + path +
                  "'\n");
    const TrelkctlResult clean = RunTrelkctl(folder, {"--config", TRELK_TOOLS_TEST_CONFIG, "status"});
    EXPECT_EQ(clean.exitStatus, 0) << clean.out << clean.err;
    EXPECT_EQ(clean.err, "");
}

}  // namespace
}  // namespace trelk::test
