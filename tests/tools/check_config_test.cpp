// trelkctl check-config: a table of broken files, each with the finding it must give,
// the shipped configuration clean, and nothing sent to a controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "tests/tools/broken_config_files.h"
#include "tests/tools/child_process.h"
#include "tests/tools/test_folder.h"
#include "tests/support/system_reason.h"

namespace trelk::test {
namespace {

// Runs trelkctl as a child process on small XML configurations and compares its exit status and
// printed text with what each must give: 0 for a file without findings, 65 for one with them. Each
// test takes a folder of its own, and Write puts the text there under one fixed name, so a new
// text replaces the last and the path stays the same. The order is therefore write, run to the
// end, compare, then write again. The last two tests also start a simulated controller before
// their first run, one to show that checking sends nothing, the other to carry real sessions.
std::string Write(const std::filesystem::path& folder, const std::string& text) {
    const std::filesystem::path path = folder / "machine.xml";
    // The stream is a temporary that closes at the end of this statement, so the whole text is in
    // the file before a child opens it. Binary mode keeps each "\n" a single byte on every OS.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// The system's words for a missing file: Windows has its own.
TEST(CheckConfig, FindsWhatTheLibraryWouldQuietlyTakeOtherwise) {
    const std::filesystem::path folder = TestFolder();
    const std::vector<BrokenFile> files = BrokenFiles();
    // A file the library cannot open at all, and one it must not read (it would never end).
    std::vector<std::pair<std::string, std::string>> unreadable = {
        {(folder / "missing.xml").string(), "it cannot be read: " + trelk::test::NoSuchFileReason()}};
    // Only where the system has this device; elsewhere the missing file is the one case.
    if (std::filesystem::exists("/dev/zero")) unreadable.emplace_back("/dev/zero", "it is not a regular file");
    for (const auto& [path, finding] : unreadable) {
        SCOPED_TRACE(path);
        const TrelkctlResult result = RunTrelkctl(folder, {"check-config", path});
        EXPECT_EQ(result.exitStatus, 65) << result.out << result.err;
        // A finding about the file as a whole has no line number: the path is followed directly by
        // ": ".
        EXPECT_NE(result.out.find(path + ": " + finding), std::string::npos) << result.out;
    }
    for (const BrokenFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = Write(folder, file.text);
        const TrelkctlResult result = RunTrelkctl(folder, {"check-config", path});
        EXPECT_EQ(result.exitStatus, 65) << result.out << result.err;
        // No space is added after the colon, because the table's finding starts either with its
        // line number or with the space itself.
        EXPECT_NE(result.out.find(path + ":" + file.finding), std::string::npos) << result.out;
        // The singular word and the newline pin the count: a second finding would print "2
        // findings" and fail here.
        EXPECT_NE(result.out.find(path + ": 1 finding\n"), std::string::npos) << "one finding only\n" << result.out;
    }
}

// check-config --json is the same check: one JSON object on one line, its findings
// those of the report, its exit status the report's, each axis as the report shows it.
// slow: trelkctl runs twice for each file of the broken-file table
TEST(CheckConfig, JsonIsTheSameCheckInOneObject) {
    const std::filesystem::path folder = TestFolder();
    // This text stays at the front of the list and is used again after the loop. It gives
    // SensorLoActiveLow but no SensorLo, which the last expectation relies on.
    std::vector<std::string> texts = {"<TRELKConfig>\n<X-Axis><CountsPerUnit>320</CountsPerUnit><Limits><SensorHi>1"
                                      "</SensorHi><SensorHiActiveLow>1</SensorHiActiveLow><SensorLoActiveLow>1</SensorLoActiveLow>"
                                      "<SoftLimitEnable>1"
                                      "</SoftLimitEnable><SoftLimitHi>96000</SoftLimitHi><SoftLimitLo>-640"
                                      "</SoftLimitLo></Limits></X-Axis></TRELKConfig>\n"};
    for (const BrokenFile& file : BrokenFiles()) texts.push_back(file.text);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 120));
        const std::string path = Write(folder, text);
        const TrelkctlResult report = RunTrelkctl(folder, {"check-config", path});
        const TrelkctlResult json = RunTrelkctl(folder, {"check-config", "--json", path});
        EXPECT_EQ(json.exitStatus, report.exitStatus) << json.err;
        // Fatal, unlike the checks around it, so that output of no line or of several is shown as
        // it stands instead of going to the parser, which throws on malformed text.
        ASSERT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1) << json.out;
        const nlohmann::json object = nlohmann::json::parse(json.out);
        EXPECT_EQ(object["file"], path);
        EXPECT_EQ(object["finding_count"].get<int>() == 0, report.exitStatus == 0);
        for (const nlohmann::json& finding : object["findings"]) {
            const int line = finding["line"].get<int>();
            const std::string where = finding["where"].get<std::string>();
            const std::string shown = path + ":" + (line > 0 ? std::to_string(line) + ":" : "") + " " +
                                      (where == path ? "" : where + ": ") + finding["text"].get<std::string>();
            EXPECT_NE(report.out.find(shown + "\n"), std::string::npos) << shown << "\n" << report.out;
        }
        // A loadable file lists all eight axes, even those it does not mention; one that is not
        // loadable lists none.
        EXPECT_EQ(object["axes"].size(), object["loadable"].get<bool>() ? 8u : 0u);
    }
    // The loop left the last broken file under this name, so the first text has to be written
    // again.
    const TrelkctlResult clean = RunTrelkctl(folder, {"check-config", "--json", Write(folder, texts.front())});
    // x is a copy: the parsed document is a temporary, and a reference into it would dangle after
    // this statement.
    const nlohmann::json x = nlohmann::json::parse(clean.out)["axes"][0];
    EXPECT_EQ(x["axis"], "X");
    EXPECT_EQ(x["counts_per_unit"], 320.0);
    // The limits are in counts, as the file gives them, not divided by the 320 counts per unit.
    EXPECT_EQ(x["soft_limits"], (nlohmann::json{{"low", -640.0}, {"high", 96000.0}}));
    EXPECT_EQ(x["limit_switch_high"], (nlohmann::json{{"input", 1}, {"active_low", true}}));
    // A polarity without an input makes no switch, so the result is null and not an object with
    // active_low alone.
    EXPECT_TRUE(x["limit_switch_low"].is_null());
}

// A file of many stray elements: the first findings in line order, the rest counted.
TEST(CheckConfig, ShowsTheFirstHundredFindingsAndCountsTheRest) {
    const std::filesystem::path folder = TestFolder();
    std::string strays;
    for (int i = 0; i < 250; ++i) strays += "<Stray" + std::to_string(i) + "/>\n";
    // The axis's own finding comes last in the walk but first by its line.
    const std::string path = Write(folder, "<TRELKConfig>\n<X-Axis>\n" + strays + "</X-Axis>\n</TRELKConfig>\n");
    const TrelkctlResult result = RunTrelkctl(folder, {"check-config", path});
    EXPECT_EQ(result.exitStatus, 65) << result.err;
    EXPECT_NE(result.out.find(path + ":2: X-Axis: no CountsPerUnit"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(path + ":101: X-Axis/Stray98: unknown element"), std::string::npos) << result.out;
    // The axis's finding takes one of the hundred places, leaving 99 for Stray0 to Stray98;
    // Stray99 is the first one left out.
    EXPECT_EQ(result.out.find("Stray99:"), std::string::npos) << result.out;
    // 250 strays and the missing CountsPerUnit make 251 findings; less the 100 shown, 151 remain.
    EXPECT_NE(result.out.find(path + ": ... and 151 more, not shown\n" + path + ": 251 findings\n"), std::string::npos)
        << result.out;
}

TEST(CheckConfig, ShowsTheEffectiveValuesWithTheDefaultsMarked) {
    const std::filesystem::path folder = TestFolder();
    // X sets values whose conversions can be followed in its row: -640 / 320 = -2.0000 and 96000 /
    // 320 = 300.0000 units, while the 9000 beside the velocity is 60 times 150. Y sets
    // CountsPerUnit alone.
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
    // Only the 200 is without a star, since the file gives Y nothing else. The leading "\n" ties
    // the match to the start of a row, and the spacing is part of what is compared.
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
    // Asked before the combined command below, so it covers just the runs of the loop.
    EXPECT_TRUE(simulator.Received().empty()) << "check-config sent a datagram";
    const TrelkctlResult combined = RunTrelkctl(folder, {"check-config", TRELK_SAMPLE_CONFIG, "status"});
    // A command line that is refused has its own status, distinct from the 65 of a file with
    // findings.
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
    // The finding does not fail the session: the same file would end check-config with 65.
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    // The whole of standard error is compared, so any further line, or the same warning given
    // twice, fails.
    EXPECT_EQ(result.err,
              "trelkctl: warning: the configuration file '" + path +
                  "' has 1 finding; the first (line 3): X-Axis/CountsPerUnt: unknown element CountsPerUnt under "
                  "X-Axis, the library skips it; did you mean CountsPerUnit?; see trelkctl check-config '" + path +
                  "'\n");
    // The counterpart: with a file without findings, standard error stays empty. The first session
    // has ended by now, so the two do not compete for the controller.
    const TrelkctlResult clean = RunTrelkctl(folder, {"--config", TRELK_TOOLS_TEST_CONFIG, "status"});
    EXPECT_EQ(clean.exitStatus, 0) << clean.out << clean.err;
    EXPECT_EQ(clean.err, "");
}

}  // namespace
}  // namespace trelk::test
