// Numbers in a configuration file read the same under a locale whose decimal
// separator is a comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "config/number_text.h"
#include "tests/config/config_files.h"
#include "tests/support/default_context.h"

namespace {

// Switches the process to a locale with a decimal comma, then checks the number parser directly
// and through a loaded file. SetUp takes the first such locale installed and skips the test if
// there is none. TearDown restores "C", since the setting is process-wide and would otherwise
// reach later tests.
class CommaLocale : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "German_Germany.1252"}) {
            // Numbers follow LC_NUMERIC alone.
            if (std::setlocale(LC_NUMERIC, name)) break;
        }
        // Tests the separator actually in force, which also covers a loop that found no locale.
        if (*std::localeconv()->decimal_point != ',') {
            std::setlocale(LC_NUMERIC, "C");
            GTEST_SKIP() << "no locale with a decimal comma is installed (LOCPATH="
                         << (std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "unset") << ")";
        }
        // The locale is in force for the C library's own conversion.
        ASSERT_EQ(std::strtod("12,5", nullptr), 12.5);
        zelAPIInitialize();
    }

    void TearDown() override {
        std::setlocale(LC_NUMERIC, "C");
    }

    trelk::test::ConfigFolder folder_;
};

TEST_F(CommaLocale, FullStopStaysTheDecimalPoint) {
    EXPECT_EQ(trelk::ParseDecimalFloat("12.5"), 12.5f);
    // Parsing stops at the comma and keeps the 12, where strtod in this locale gives 12.5.
    EXPECT_EQ(trelk::ParseDecimalFloat("12,5"), 12.0f);
    EXPECT_EQ(trelk::ParseDecimalFloat("-1.25e2"), -125.0f);

    // The values are exact in binary, so plain equality holds; "1,5" must arrive as 1.
    const std::string path = folder_.Write(
        "trelkConfig.xml",
        trelk::test::ConfigDocument(trelk::test::AxisElement(
            "X-Axis", "<MaxVelocity>12.5</MaxVelocity><CountsPerUnit>1,5</CountsPerUnit>"
                      "<Feedback><Gain>0.25</Gain></Feedback>") +
                                    "<AnalogSpindleScale>99.5</AnalogSpindleScale>"));
    ASSERT_EQ(zelAPILoadXMLConfig(path.c_str()), RESULT_OK);
    EXPECT_EQ(trelk::State().config.axisConfig[0].MaxVelocity, 12.5f);
    EXPECT_EQ(trelk::State().config.axisConfig[0].CountsPerUnit, 1.0f);
    EXPECT_EQ(trelk::State().config.axisConfig[0].FeedbackGain, 0.25f);
    EXPECT_EQ(trelk::State().config.ioConfig.AnalogSpindleScale, 99.5f);
}

}  // namespace
