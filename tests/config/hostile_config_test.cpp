// Files made to hurt a parser: deep nesting, entity declarations and huge text.
// Each must load cleanly or fail with the load-failure notification.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "tests/config/config_files.h"
#include "tests/support/default_context.h"
#include "tests/support/notification_reader.h"

using trelk::State;
using trelk::test::AxisElement;
using trelk::test::ConfigDocument;
using trelk::test::ConfigFolder;
using trelk::test::DrainNotifications;
using trelk::test::LastNotification;

namespace {

// Writes generated documents to a file, loads them through the public call and checks the result
// code together with the stored configuration or the newest notification. SetUp initializes the
// library and then empties its notifications, so a message read later stems from the loads under
// test. Load keeps the path it wrote because an expected message quotes it. The value checks read
// axis 0 of the shared state, which the X-Axis element fills, so they have to follow the load they
// judge.
class HostileConfigTest : public testing::Test {
protected:
    void SetUp() override {
        zelAPIInitialize();
        DrainNotifications();
    }

    int32_t Load(const std::string& document) {
        path_ = folder_.Write("hostile.xml", document);
        return zelAPILoadXMLConfig(path_.c_str());
    }

    ConfigFolder folder_;
    std::string path_;
};

// Builds the nest with loops, so the helper itself needs no stack per level. A level costs 7
// characters, 3 to open and 4 to close, which is what the reserve counts: a million levels around
// "7.5" take 7,000,003.
std::string Nested(std::size_t depth, const std::string& inner) {
    std::string text;
    text.reserve(depth * 7 + inner.size());
    for (std::size_t i = 0; i < depth; ++i) text += "<a>";
    text += inner;
    for (std::size_t i = 0; i < depth; ++i) text += "</a>";
    return text;
}

TEST_F(HostileConfigTest, MillionNestedElementsUnderAValue) {
    // The text of MaxVelocity lies a million levels down: gathering it must not
    // recurse, and neither may parsing nor releasing the tree.
    const std::string body = AxisElement("X-Axis", "<MaxVelocity>" + Nested(1'000'000, "7.5") + "</MaxVelocity>");
    ASSERT_EQ(Load(ConfigDocument(body)), RESULT_OK) << LastNotification();
    EXPECT_EQ(State().config.axisConfig[0].MaxVelocity, 7.5f);
}

TEST_F(HostileConfigTest, MillionUnclosedElementsFailToLoad) {
    std::string body;
    for (int i = 0; i < 1'000'000; ++i) body += "<a>";
    // The root tag has 13 characters and the million open tags 3 each, 3,000,013 in all, so the
    // expected offset 3000012 is that of the last character.
    EXPECT_EQ(Load("<TRELKConfig>" + body), RESULT_CONFIG_ERROR);
    EXPECT_EQ(LastNotification(),
              "ERROR: Load XML Config Failed. Unable to load XML configuration file '" + path_ +
                  "': it is not well-formed XML: Start-end tags mismatch at offset 3000012");
}

TEST_F(HostileConfigTest, EntityDeclarationsAreNeverExpanded) {
    // Had any entity been expanded, counts per unit would read 1000 (or the
    // output type "Stepper" from the file beside it).
    const std::string outside = folder_.Write("outside.txt", "1000");
    const std::string word = folder_.Write("word.txt", "Stepper");
    // The chain starts from a number so that an expansion would show in the field. Each later
    // entity refers ten times to the one before, so lol9 would unfold to 10^9 copies of "1000",
    // about 4 GB of text.
    std::string laughs = "<!ENTITY lol0 \"1000\">";
    for (int i = 1; i < 10; ++i) {
        const std::string previous = "&lol" + std::to_string(i - 1) + ";";
        std::string expansion;
        for (int j = 0; j < 10; ++j) expansion += previous;
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + expansion + "\">";
    }
    struct Case {
        const char* name;
        std::string declarations;
        const char* reference;
    };
    const Case cases[] = {
        {"internal", "<!ENTITY cpu \"1000\">", "&cpu;"},
        {"external file", "<!ENTITY cpu SYSTEM \"file://" + outside + "\">", "&cpu;"},
        {"external relative", "<!ENTITY cpu SYSTEM \"outside.txt\">", "&cpu;"},
        {"parameter entity", "<!ENTITY % p SYSTEM \"file://" + outside + "\"> %p; <!ENTITY cpu \"1000\">", "&cpu;"},
        {"nested expansion", laughs, "&lol9;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two probes per document: the case's own reference in CountsPerUnit, and an external
        // entity in the output type. The DOCTYPE has to stand before the root element.
        const std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE TRELKConfig [" + c.declarations +
                                     "<!ENTITY out SYSTEM \"file://" + word + "\">]>\n<TRELKConfig><X-Axis>"
                                     "<CountsPerUnit>" + c.reference + "</CountsPerUnit>"
                                     "<ControlOutput><Type>&out;</Type></ControlOutput></X-Axis></TRELKConfig>";
        ASSERT_EQ(Load(document), RESULT_OK) << LastNotification();
        // An unexpanded reference supplies no number, so the field reads 0 while the load still
        // succeeds.
        EXPECT_EQ(State().config.axisConfig[0].CountsPerUnit, 0.0f);
        EXPECT_EQ(State().config.axisConfig[0].ControlOutputType, trelk::OUTPUT_NONE);
    }
}

TEST_F(HostileConfigTest, MebibyteTextNodes) {
    // A one followed by 1,048,576 zeros, beyond the range of both a float and a 32-bit integer.
    const std::string digits = "1" + std::string(1 << 20, '0');
    struct Case {
        const char* name;
        std::string body;
        int32_t result;
    };
    // Length alone must not fail a load: the oversized numbers and the unread element pass, while
    // the word fails because it names no output type.
    const Case cases[] = {
        {"decimal number", AxisElement("X-Axis", "<MaxVelocity>" + digits + "</MaxVelocity>"), RESULT_OK},
        {"integer", AxisElement("X-Axis", "<BackLashCounts>" + digits + "</BackLashCounts>"), RESULT_OK},
        {"unread element", "<Notes>" + std::string(1 << 20, 'n') + "</Notes>", RESULT_OK},
        {"word", AxisElement("X-Axis", "<ControlOutput><Type>" + std::string(1 << 20, 'S') + "</Type></ControlOutput>"),
         RESULT_CONFIG_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(ConfigDocument(c.body)), c.result) << LastNotification();
    }
    // The last successful case's values, read again to see the conversions.
    ASSERT_EQ(Load(ConfigDocument(AxisElement("X-Axis", "<MaxVelocity>" + digits + "</MaxVelocity><BackLashCounts>" +
                                                            digits + "</BackLashCounts>"))),
              RESULT_OK);
    EXPECT_EQ(State().config.axisConfig[0].MaxVelocity, 0.0f);  // too large for a float: no number
    // Integer overflow ends at the type's maximum, 2147483647, unlike the float above, which falls
    // to 0.
    EXPECT_EQ(State().config.axisConfig[0].BackLashCounts, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
