// Loading a configuration file through the export and checking the bytes of the
// records the download will send.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>
#include <string>
#include <system_error>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "tests/config/config_files.h"
#include "tests/config/config_records_view.h"
#include "tests/support/default_context.h"
#include "tests/support/notification_reader.h"
#include "tests/support/system_reason.h"

using trelk::AxisConfig;
using trelk::IoConfig;
using trelk::PidConfig;
using trelk::State;
using trelk::test::AxisElement;
using trelk::test::ConfigDocument;
using trelk::test::ConfigFolder;
using trelk::test::DefaultAxisConfig;
using trelk::test::DefaultIoConfig;
using trelk::test::DrainNotifications;
using trelk::test::Hex;
using trelk::test::LastNotification;

namespace {

// Writes XML documents to a test folder, loads them through zelAPILoadXMLConfig and compares the
// records in State().config, the result code and the notifications with what is expected. Most
// tests build the expected record from the defaults, change the fields a key should reach, and
// compare whole records as hex, so an unexpected side effect fails too. Tests of failing loads
// first load a full configuration, so that kept, cleared and defaulted records can be told apart.
// Notifications are a shared queue and must be drained before a test compares the complete list.
constexpr std::int32_t INT_MAX32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t INT_MIN32 = std::numeric_limits<std::int32_t>::min();
// The position in this list is the axis index in axisConfig, pidConfig and useIndexPulse, so the
// order matters.
const char* const AXES[] = {"X-Axis", "Y-Axis", "Z-Axis", "A-Axis", "B-Axis", "C-Axis", "D-Axis", "E-Axis"};

// The common start of the message for a file that cannot be read or is no valid document; the
// tests append a colon and the reason.
std::string LoadFailedText(const std::string& path) {
    return "ERROR: Load XML Config Failed. Unable to load XML configuration file '" + path + "'";
}

// Every key of one axis, with values that differ from axis to axis.
std::string FullAxisBody(int n) {
    // The digit is pasted in front of others to make the numbers: axis 0 gets MaxAcceleration 100
    // and P 14, axis 7 gets 800 and 84.
    const std::string v = std::to_string(n + 1);
    // The load must succeed, so sensor numbers stay within 0 to 63: SensorHi runs from 1 to 8,
    // SensorLo from 10 to 17 and SensorInput from 20 to 27.
    return "<MaxAcceleration>" + v + "00</MaxAcceleration><MaxVelocity>" + v + "0</MaxVelocity>"
           "<CountsPerUnit>" + v + "000</CountsPerUnit><MaxError_F>" + v + "1</MaxError_F>"
           "<BackLashCounts>" + v + "2</BackLashCounts><BackLashSpeed>" + v + "3</BackLashSpeed>"
           "<PID_Filter><P>" + v + "4</P><I>" + v + "5</I><D>" + v + "6</D><VelFeedForward>" + v +
           "7</VelFeedForward><LowPassFilter>" + v + "8</LowPassFilter><MaxError_I>" + v +
           "9</MaxError_I><Deadband>" + v + "</Deadband><Offset>-" + v + "</Offset></PID_Filter>"
           "<ControlOutput><Type>Stepper</Type><Index>" + v + "</Index></ControlOutput>"
           "<Feedback><Source>Encoder</Source><Index>" + v + "</Index><Gain>-1</Gain></Feedback>"
           "<ControlInput><Source>MotionPlanner</Source><Index>" + v + "</Index><Gain>2</Gain></ControlInput>"
           "<Limits><SoftLimitEnable>1</SoftLimitEnable><SoftLimitHi>" + v + "000</SoftLimitHi>"
           "<SoftLimitLo>-" + v + "000</SoftLimitLo><SensorHi>" + v + "</SensorHi><SensorLo>" +
           std::to_string(n + 10) + "</SensorLo><SensorLoActiveLow>1</SensorLoActiveLow></Limits>"
           "<Homing><SensorInput>" + std::to_string(n + 20) +
           "</SensorInput><SensorActiveLow>1</SensorActiveLow><UseIndexPulse>1</UseIndexPulse></Homing>";
}

std::string FullGlobals() {
    std::string body = "<SensorDebounce>9</SensorDebounce><EStopActiveLow>1</EStopActiveLow>"
                       "<EStopInput>30</EStopInput><AnalogSpindleScale>250</AnalogSpindleScale>";
    body += "<EncoderPolarity>";
    for (int c = 0; c < 16; ++c) body += "<Channel_" + std::to_string(c) + ">-1</Channel_" + std::to_string(c) + ">";
    body += "</EncoderPolarity><EncoderDebounce>";
    // Gives 40 to 55, inside the 0 to 63 that the loader accepts for an encoder debounce. Channel
    // numbers carry no leading zero, since a name such as Channel_03 is ignored.
    for (int c = 0; c < 16; ++c) body += "<Channel_" + std::to_string(c) + ">" + std::to_string(c + 40) + "</Channel_" + std::to_string(c) + ">";
    return body + "</EncoderDebounce>";
}

std::string FullConfig() {
    std::string body;
    for (int axis = 0; axis < 8; ++axis) body += AxisElement(AXES[axis], FullAxisBody(axis));
    return ConfigDocument(body + FullGlobals());
}

// Every byte the loader can touch, to compare a state before and after a load.
struct Snapshot {
    AxisConfig axis[8];
    PidConfig pid[8];
    IoConfig io;
    // Kept outside AxisConfig, so comparing the axis records alone would miss a change here.
    bool useIndexPulse[8];
    // A second copy of the scale that is also in IoConfig; the loader has to keep both in step.
    float analogSpindleScale;

    static Snapshot Take() {
        Snapshot s;
        // Arrays cannot be assigned, hence memcpy. The size comes from the destination, so the
        // arrays here must have the same element type and length as those in State().config.
        std::memcpy(s.axis, State().config.axisConfig, sizeof s.axis);
        std::memcpy(s.pid, State().config.pidConfig, sizeof s.pid);
        s.io = State().config.ioConfig;
        std::memcpy(s.useIndexPulse, State().config.useIndexPulse, sizeof s.useIndexPulse);
        s.analogSpindleScale = State().config.analogSpindleScale;
        return s;
    }
};

// Takes a second snapshot and compares it with the first. It leaves out configLoaded, because a
// failed load is expected to clear that flag while the records stay.
void ExpectSameRecords(const Snapshot& before) {
    const Snapshot now = Snapshot::Take();
    for (int axis = 0; axis < 8; ++axis) {
        SCOPED_TRACE(AXES[axis]);
        EXPECT_EQ(Hex(now.axis[axis]), Hex(before.axis[axis]));
        EXPECT_EQ(Hex(now.pid[axis]), Hex(before.pid[axis]));
        EXPECT_EQ(now.useIndexPulse[axis], before.useIndexPulse[axis]);
    }
    EXPECT_EQ(Hex(now.io), Hex(before.io));
    EXPECT_EQ(now.analogSpindleScale, before.analogSpindleScale);
}


class ConfigLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        zelAPIInitialize();
        // Drops whatever initialisation may have queued, so that a test can compare the complete
        // list of notifications.
        DrainNotifications();
    }

    // Keeps the full path in path_ because the notifications quote it. A later Load replaces it,
    // so expected texts must be built after the load they describe.
    int32_t Load(const std::string& document, const std::string& name = "trelkConfig.xml") {
        path_ = folder_.Write(name, document);
        return zelAPILoadXMLConfig(path_.c_str());
    }

    // Loads the full configuration so that later loads can be seen to replace or keep it.
    void LoadFullConfig() {
        // A failing ASSERT leaves just this helper, not the test that called it.
        ASSERT_EQ(Load(FullConfig(), "full.xml"), RESULT_OK);
        ASSERT_TRUE(State().config.configLoaded);
        // Removes the success message, so the next drain returns what the load under test
        // reported.
        DrainNotifications();
    }

    ConfigFolder folder_;
    std::string path_;
};

// The full configuration goes in first, so the defaults must be written back actively; values left
// from the earlier load would fail the comparison.
TEST_F(ConfigLoaderTest, RootOnlyFileGivesEveryDefault) {
    LoadFullConfig();
    ASSERT_EQ(Load(ConfigDocument("")), RESULT_OK);
    EXPECT_TRUE(State().config.configLoaded);
    EXPECT_EQ(LastNotification(), "XML Configuration Loaded (" + path_ + ")");
    // The PID default is a record of zeros, whereas axis and I/O records have defaults of their
    // own.
    const PidConfig zeroPid{};
    for (int axis = 0; axis < 8; ++axis) {
        SCOPED_TRACE(AXES[axis]);
        EXPECT_EQ(Hex(State().config.axisConfig[axis]), Hex(DefaultAxisConfig()));
        EXPECT_EQ(Hex(State().config.pidConfig[axis]), Hex(zeroPid));
        EXPECT_FALSE(State().config.useIndexPulse[axis]);
    }
    EXPECT_EQ(Hex(State().config.ioConfig), Hex(DefaultIoConfig()));
    EXPECT_EQ(State().config.analogSpindleScale, 100.0f);
}

// Just the root name is matched without regard to case; the child names keep their exact spelling
// in all three documents. The last document puts a prefix on the children as well, so the prefix
// has to be dropped at each level.
TEST_F(ConfigLoaderTest, RootNameIgnoresCaseAndNamespacePrefix) {
    const std::string documents[] = {
        "<trelkconfig><X-Axis><MaxVelocity>4</MaxVelocity></X-Axis></trelkconfig>",
        "<TRELKCONFIG><X-Axis><MaxVelocity>4</MaxVelocity></X-Axis></TRELKCONFIG>",
        "<t:TRELKConfig xmlns:t=\"urn:trelk\"><t:X-Axis><t:MaxVelocity>4</t:MaxVelocity></t:X-Axis></t:TRELKConfig>",
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        zelAPIInitialize();
        ASSERT_EQ(Load(document), RESULT_OK);
        EXPECT_TRUE(State().config.configLoaded);
        EXPECT_EQ(State().config.axisConfig[0].MaxVelocity, 4.0f);
    }
}

// Covers files that are refused as a whole, before any record changes. That differs from a bad
// sensor index, which is found midway and leaves partly written records.
TEST_F(ConfigLoaderTest, FileThatCannotBeLoadedLeavesRecordsAndClearsLoaded) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string why;  // the reason, after the text
    };
    // Offset 51 is where the name in the mismatched closing tag starts: 49 characters come before
    // that tag and 2 more are its opening. The binary text is built with an explicit length
    // because its first byte is zero and would otherwise end the string at once.
    const Case cases[] = {
        {"other root", "<MachineConfig><X-Axis><MaxVelocity>4</MaxVelocity></X-Axis></MachineConfig>",
         "its root element is MachineConfig, not TRELKConfig"},
        {"a prefix and a colon", "<a:b:TRELKConfig/>", "its root element is a:b:TRELKConfig, not TRELKConfig"},
        {"not well-formed", "<TRELKConfig><X-Axis><MaxVelocity>4</MaxVelocity></TRELKConfig>",
         "it is not well-formed XML: Start-end tags mismatch at offset 51"},
        {"two roots", "<TRELKConfig/><TRELKConfig><X-Axis><MaxVelocity>4</MaxVelocity></X-Axis></TRELKConfig>",
         "it has a second top-level element, TRELKConfig, after TRELKConfig"},
        {"empty", "", "it is not well-formed XML: No document element found at offset 0"},
        {"binary", std::string("\x00\x01\x02\xFF<TRELKConfig/>", 17),
         "it is not well-formed XML: No document element found at offset 16"},
    };
    LoadFullConfig();
    const Snapshot before = Snapshot::Take();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets configLoaded again, so the check below shows that this very load cleared it. The
        // records return to the same values, which keeps the one snapshot valid for all rows.
        LoadFullConfig();
        ASSERT_EQ(Load(c.bytes, "bad.xml"), RESULT_CONFIG_ERROR);
        EXPECT_FALSE(State().config.configLoaded);
        // Compares the whole list, so a second notification would fail as well.
        EXPECT_EQ(DrainNotifications(), std::vector<std::string>{LoadFailedText(path_) + ": " + c.why});
        ExpectSameRecords(before);
    }
    const std::string missing = (folder_.Path() / "missing.xml").string();
    // A folder exists but cannot be read as a file, which gives a different system reason from a
    // missing file.
    const std::string folderPath = folder_.Path().string();
    // The system's reason, in its own words.
    for (const auto& [path, why] : {std::pair{missing, trelk::test::NoSuchFileReason()},
                                    std::pair{folderPath, std::generic_category().message(EISDIR)}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(zelAPILoadXMLConfig(path.c_str()), RESULT_CONFIG_ERROR);
        EXPECT_EQ(LastNotification(), LoadFailedText(path) + ": it cannot be read: " + why);
        ExpectSameRecords(before);
    }
    // The loads above failed and left configLoaded false, so the download must be refused even
    // though the records still hold the full configuration.
    EXPECT_EQ(zelAPIDownloadConfig(), RESULT_CONFIG_ERROR);
}

// One row of the key table. The expect function receives default records and turns them into the
// expected ones; it is a plain function pointer, so its lambda cannot capture anything.
struct AxisCase {
    const char* name;
    std::string body;  // inside the Y-Axis element
    void (*expect)(AxisConfig& axis, PidConfig& pid, bool& useIndexPulse);
};

// GoogleTest finds this overload by argument type and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const AxisCase& c, std::ostream* out) {
    *out << c.name;
}

class AxisKeys : public ConfigLoaderTest, public testing::WithParamInterface<AxisCase> {};

// Loads a document with a single Y-Axis element and compares the complete records of axis 1, so a
// key that also changes a field its row does not mention fails.
TEST_P(AxisKeys, StoreTheirValueAndNothingElse) {
    const AxisCase& c = GetParam();
    ASSERT_EQ(Load(ConfigDocument(AxisElement("Y-Axis", c.body))), RESULT_OK) << LastNotification();
    AxisConfig axis = DefaultAxisConfig();
    PidConfig pid{};
    bool useIndexPulse = false;
    c.expect(axis, pid, useIndexPulse);
    EXPECT_EQ(Hex(State().config.axisConfig[1]), Hex(axis));
    EXPECT_EQ(Hex(State().config.pidConfig[1]), Hex(pid));
    EXPECT_EQ(State().config.useIndexPulse[1], useIndexPulse);
    // Samples the neighbours on both sides and the last axis, to catch values stored under the
    // wrong index.
    for (int other : {0, 2, 7}) EXPECT_EQ(Hex(State().config.axisConfig[other]), Hex(DefaultAxisConfig())) << AXES[other];
}

// A row with an empty lambda expects pure defaults: the input must be accepted, yet change
// nothing.
const AxisCase AXIS_CASES[] = {
    {"MotionLimits", "<MaxAcceleration>50</MaxAcceleration><MaxVelocity>12.5</MaxVelocity><CountsPerUnit>1000</CountsPerUnit>",
     [](AxisConfig& a, PidConfig&, bool&) {
         a.MaxAcceleration = 50.0f;
         a.MaxVelocity = 12.5f;
         a.CountsPerUnit = 1000.0f;
         // Derived by the loader, not read from a key of its own. Both 50 / 1000 and 50 * 1000 /
         // 1000000 give 0.05; the row with 3e38 twice tells the two apart.
         a.MaxAccelerationScaled = 0.05f;
     }},
    {"ScaledAccelerationZeroWithoutCounts", "<MaxAcceleration>3e38</MaxAcceleration>",
     [](AxisConfig& a, PidConfig&, bool&) { a.MaxAcceleration = 3e38f; }},
    // Beyond the float range: read as no number, so no record holds an infinity.
    {"OverflowingNumberIsNoNumber", "<CountsPerUnit>1e999</CountsPerUnit><MaxVelocity>-1e39</MaxVelocity>",
     [](AxisConfig&, PidConfig&, bool&) {}},
    {"ScaledAccelerationBeyondTheFloatRangeIsZero",
     "<MaxAcceleration>3e38</MaxAcceleration><CountsPerUnit>3e38</CountsPerUnit>",
     [](AxisConfig& a, PidConfig&, bool&) {
         // Both inputs fit a float, whose limit is about 3.4e38, but the scaled value is expected
         // to keep its default. Their quotient would be 1 and in range; their product, about 9e76,
         // is not.
         a.MaxAcceleration = 3e38f;
         a.CountsPerUnit = 3e38f;
     }},
    {"Backlash", "<BackLashCounts>-12</BackLashCounts><BackLashSpeed>300</BackLashSpeed>",
     [](AxisConfig& a, PidConfig&, bool&) {
         a.BackLashCounts = -12;
         a.BackLashSpeed = 300;
     }},
    {"PidFieldsAtTheirOffsets",
     "<MaxError_F>900</MaxError_F><PID_Filter><P>1</P><I>2</I><D>3</D><VelFeedForward>4</VelFeedForward>"
     "<LowPassFilter>5</LowPassFilter><MaxError_I>6</MaxError_I><Deadband>7</Deadband><Offset>8.9</Offset></PID_Filter>",
     [](AxisConfig& a, PidConfig& p, bool&) {
         // This one key feeds two records: the axis and, as the last value below, the PID.
         a.MaxError_F = 900;
         p = PidConfig{1, 2, 3, 7, 6, 8, 4, 5, {}, 900};
     }},
    {"ChildNamesAreCaseSensitive", "<maxvelocity>5</maxvelocity><pid_filter><P>3</P></pid_filter><Limits><sensorhi>70</sensorhi></Limits>",
     [](AxisConfig&, PidConfig&, bool&) {}},
    {"FirstOfTwoDuplicatesCounts",
     "<MaxVelocity>5</MaxVelocity><MaxVelocity>6</MaxVelocity><PID_Filter><P>1</P></PID_Filter><PID_Filter><P>2</P><I>3</I></PID_Filter>",
     [](AxisConfig& a, PidConfig& p, bool&) {
         a.MaxVelocity = 5.0f;
         p.P = 1;
     }},
    {"EmptyAndBlankGainsGiveTheDefault", "<Feedback><Gain/></Feedback><ControlInput><Gain>  </Gain></ControlInput>",
     [](AxisConfig&, PidConfig&, bool&) {}},
    {"GainsConvertText", "<Feedback><Gain>letters</Gain></Feedback><ControlInput><Gain> 2.5 </Gain></ControlInput>",
     [](AxisConfig& a, PidConfig&, bool&) {
         // Text that is no number becomes 0, whereas an empty or blank gain in the row above keeps
         // the default.
         a.FeedbackGain = 0.0f;
         a.ControlInputGain = 2.5f;
     }},
    {"OutputTypeLowerCase", "<ControlOutput><Type>stepper</Type><Index>3</Index></ControlOutput>",
     [](AxisConfig& a, PidConfig&, bool&) {
         // Words match without regard to case and, as the Dac row shows, with blanks around them,
         // but in full: Stepper2 is not taken for a stepper.
         a.ControlOutputType = trelk::OUTPUT_STEPPER;
         a.ControlOutputIndex = 3;
     }},
    {"OutputTypeWithSuffixIsNone", "<ControlOutput><Type>Stepper2</Type></ControlOutput>",
     [](AxisConfig&, PidConfig&, bool&) {}},
    {"OutputTypeDac", "<ControlOutput><Type> Dac </Type></ControlOutput>",
     [](AxisConfig& a, PidConfig&, bool&) { a.ControlOutputType = trelk::OUTPUT_DAC; }},
    {"OutputTypeEcat", "<ControlOutput><Type>eCAT</Type></ControlOutput>",
     [](AxisConfig& a, PidConfig&, bool&) { a.ControlOutputType = trelk::OUTPUT_ECAT; }},
    {"FeedbackEncoder", "<Feedback><Source>encoder</Source><Index>2</Index></Feedback>",
     [](AxisConfig& a, PidConfig&, bool&) {
         a.FeedbackSource = trelk::FEEDBACK_ENCODER;
         a.FeedbackIndex = 2;
     }},
    {"FeedbackWord29CharactersIsNone", "<Feedback><Source>EncoderEncoderEncoderEncoder1</Source></Feedback>",
     [](AxisConfig&, PidConfig&, bool&) {}},
    {"InputMotionPlanner", "<ControlInput><Source>MotionPlanner</Source><Index>-4</Index></ControlInput>",
     [](AxisConfig& a, PidConfig&, bool&) {
         a.ControlInputSource = trelk::INPUT_MOTIONPLANNER;
         // Stored as given, negative or not; the range check applies to sensor numbers, not to
         // this index.
         a.ControlInputIndex = -4;
     }},
    {"InputPositionFollower", "<ControlInput><Source>PositionFollower</Source></ControlInput>",
     [](AxisConfig& a, PidConfig&, bool&) { a.ControlInputSource = trelk::INPUT_POSITIONFOLLOWER; }},
    {"InputMpgEncoder", "<ControlInput><Source>MpgEncoder</Source></ControlInput>",
     [](AxisConfig& a, PidConfig&, bool&) { a.ControlInputSource = trelk::INPUT_MPGENCODER; }},
    {"SoftLimitsEnabled", "<Limits><SoftLimitEnable>1</SoftLimitEnable><SoftLimitHi>5000</SoftLimitHi><SoftLimitLo>-5000</SoftLimitLo></Limits>",
     [](AxisConfig& a, PidConfig&, bool&) {
         a.SoftLimitHi = 5000;
         a.SoftLimitLo = -5000;
     }},
    {"SoftLimitEnable2IsOff", "<Limits><SoftLimitEnable>2</SoftLimitEnable><SoftLimitHi>5000</SoftLimitHi><SoftLimitLo>-5000</SoftLimitLo></Limits>",
     [](AxisConfig& a, PidConfig&, bool&) {
         // Soft limits that are off are stored as the widest int32 range, so no position lies
         // beyond them. The next row expects the same from the defaults, as a missing enable
         // counts as off.
         a.SoftLimitHi = INT_MAX32;
         a.SoftLimitLo = INT_MIN32;
     }},
    {"SoftLimitEnableMissingIsOff", "<Limits><SoftLimitHi>5000</SoftLimitHi><SoftLimitLo>-5000</SoftLimitLo></Limits>",
     [](AxisConfig&, PidConfig&, bool&) {}},
    {"SensorHiActiveLowMarksTheLowWord", "<Limits><SensorLo>5</SensorLo><SensorHiActiveLow>1</SensorHiActiveLow></Limits>",
     [](AxisConfig& a, PidConfig&, bool&) { a.SensorLo = 0x8005; }},
    {"SensorLoActiveLowMarksTheHighWord",
     "<Limits><SensorLo>5</SensorLo><SensorHi>7</SensorHi><SensorLoActiveLow>1</SensorLoActiveLow></Limits>",
     [](AxisConfig& a, PidConfig&, bool&) {
         a.SensorLo = 5;
         // The marks cross over: SensorLoActiveLow sets bit 15 of SensorHi, 0x8000 | 7 = 0x8007,
         // and in the row above SensorHiActiveLow sets it on SensorLo.
         a.SensorHi = 0x8007;
     }},
    {"ActiveLowCountsOnlyWhenExactlyOne",
     "<Limits><SensorLo>5</SensorLo><SensorHi>7</SensorHi><SensorLoActiveLow>2</SensorLoActiveLow>"
     "<SensorHiActiveLow>-1</SensorHiActiveLow></Limits><Homing><SensorInput>6</SensorInput><SensorActiveLow>2</SensorActiveLow></Homing>",
     [](AxisConfig& a, PidConfig&, bool&) {
         // None of the words gets bit 15, since 2 and -1 are not exactly 1. The e-stop key is
         // looser: there a 2 does set the bit.
         a.SensorLo = 5;
         a.SensorHi = 7;
         a.HomeSensorInput = 6;
     }},
    {"SensorNumbersTakeTheirLow16Bits",
     "<Limits><SensorHi>65537</SensorHi><SensorLo>63</SensorLo></Limits><Homing><SensorInput>0</SensorInput></Homing>",
     [](AxisConfig& a, PidConfig&, bool&) {
         // 65537 is 0x10001, so its low 16 bits are 1. By the same cut, -1 and 65535 in the next
         // row both become 0xFFFF, the unassigned value.
         a.SensorHi = 1;
         a.SensorLo = 63;
         a.HomeSensorInput = 0;
     }},
    {"UnassignedSensorsStayUnassigned", "<Limits><SensorHi>-1</SensorHi><SensorLo>65535</SensorLo></Limits>",
     [](AxisConfig&, PidConfig&, bool&) {}},
    {"HomeSensorActiveLow", "<Homing><SensorInput>6</SensorInput><SensorActiveLow>1</SensorActiveLow></Homing>",
     [](AxisConfig& a, PidConfig&, bool&) { a.HomeSensorInput = 0x8006; }},
    {"UseIndexPulseAnyNonZero", "<Homing><UseIndexPulse>2</UseIndexPulse></Homing>",
     [](AxisConfig&, PidConfig&, bool& useIndexPulse) { useIndexPulse = true; }},
    {"UseIndexPulseZero", "<Homing><UseIndexPulse>0</UseIndexPulse></Homing>",
     [](AxisConfig&, PidConfig&, bool&) {}},
};

// The row names become part of the test names, so they must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Loader, AxisKeys, testing::ValuesIn(AXIS_CASES),
                         [](const testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigLoaderTest, GlobalKeysAndChannels) {
    struct Case {
        const char* name;
        std::string body;
        void (*expect)(IoConfig& io);
    };
    // 70000 & 0xFFFF is 4464, stored without a range check, and so is e-stop input 200, which
    // would be refused as a limit or home sensor. Active low without an input leaves the
    // unassigned word as it was.
    const Case cases[] = {
        {"debounce takes the low 16 bits", "<SensorDebounce>70000</SensorDebounce>",
         [](IoConfig& io) { io.SensorDebounce = 70000 & 0xFFFF; }},
        {"e-stop active low without input", "<EStopActiveLow>1</EStopActiveLow>", [](IoConfig&) {}},
        {"e-stop input unchecked", "<EStopInput>200</EStopInput>", [](IoConfig& io) { io.EStopInput = 200; }},
        {"e-stop active low 2 sets bit 15", "<EStopActiveLow>2</EStopActiveLow><EStopInput>9</EStopInput>",
         [](IoConfig& io) { io.EStopInput = 0x8009; }},
        {"spindle scale", "<AnalogSpindleScale>250.5</AnalogSpindleScale>",
         [](IoConfig& io) { io.AnalogSpindleScale = 250.5f; }},
        {"polarities", "<EncoderPolarity><Channel_0>0</Channel_0><Channel_1>2</Channel_1><Channel_2>-2</Channel_2>"
                       "<Channel_3>-1</Channel_3><Channel_15>-1</Channel_15></EncoderPolarity>",
         [](IoConfig& io) {
             // Among the channels listed just -1 is taken over; 0, 2 and -2 leave the default
             // polarity.
             io.EncoderPolarity[3] = -1;
             io.EncoderPolarity[15] = -1;
         }},
        {"encoder debounce", "<EncoderDebounce><Channel_0>64</Channel_0><Channel_1>-1</Channel_1><Channel_2>63</Channel_2>"
                             "<Channel_3>0</Channel_3><Channel_14>70000</Channel_14></EncoderDebounce>",
         [](IoConfig& io) {
             // Only 0 to 63 is taken over, so 64 and -1 keep the default. So does 70000, even
             // though SensorDebounce accepts that number by cutting it to 16 bits.
             io.EncoderDebounce[2] = 63;
             io.EncoderDebounce[3] = 0;
         }},
        {"channel 16 and leading zeros ignored",
         "<EncoderPolarity><Channel_16>-1</Channel_16><Channel_03>-1</Channel_03><channel_4>-1</channel_4></EncoderPolarity>"
         "<EncoderDebounce><Channel_16>3</Channel_16><Channel_03>3</Channel_03></EncoderDebounce>",
         [](IoConfig&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zelAPIInitialize();
        ASSERT_EQ(Load(ConfigDocument(c.body)), RESULT_OK) << LastNotification();
        IoConfig io = DefaultIoConfig();
        c.expect(io);
        EXPECT_EQ(Hex(State().config.ioConfig), Hex(io));
        // The scale is held in the I/O record and in a separate float, and both must agree.
        EXPECT_EQ(State().config.analogSpindleScale, io.AnalogSpindleScale);
    }
}

TEST_F(ConfigLoaderTest, SensorIndexOutOfRangeStopsTheLoad) {
    struct Case {
        const char* body;
        const char* notification;
    };
    // The texts are compared exactly, including the home message's "Error" where the limit
    // messages have "ERROR".
    const char* HIGH = "ERROR: Invalid Limit Sensor High Index. Valid values: 0 - 63, or -1 (undefined)";
    const char* LOW = "ERROR: Invalid Limit Sensor Low Index. Valid values: 0 - 63, or -1 (undefined)";
    const char* HOME = "Error: Invalid Home Sensor Index. Valid values: 0 - 63, or -1 (undefined)";
    // The range check sees the number after the cut to 16 bits. In the third row 65536 becomes 0
    // and passes as SensorHi, so the error names SensorLo; 2147483646 becomes 0xFFFE and fails.
    const Case cases[] = {
        {"<Limits><SensorHi>64</SensorHi></Limits>", HIGH},
        {"<Limits><SensorHi>-2</SensorHi></Limits>", HIGH},
        {"<Limits><SensorHi>65536</SensorHi><SensorLo>64</SensorLo></Limits>", LOW},
        {"<Limits><SensorLo>32767</SensorLo></Limits>", LOW},
        {"<Homing><SensorInput>64</SensorInput></Homing>", HOME},
        {"<Homing><SensorInput>2147483646</SensorInput></Homing>", HOME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        LoadFullConfig();
        // A bad index gives RESULT_INVALID_ARGUMENT, not the RESULT_CONFIG_ERROR of an unreadable
        // or malformed file.
        EXPECT_EQ(Load(ConfigDocument(AxisElement("E-Axis", c.body))), RESULT_INVALID_ARGUMENT);
        EXPECT_FALSE(State().config.configLoaded);
        EXPECT_EQ(DrainNotifications(), std::vector<std::string>{c.notification});
    }
}

// Pins down the order in which the loader writes, by failing in the middle of the second axis. X
// must be complete, Y filled up to the failing check, and the later axes and globals must show
// what the load had already cleared or not yet reached.
TEST_F(ConfigLoaderTest, FailingYAxisLeavesXLoadedYPartialAndTheRestAsDescribed) {
    LoadFullConfig();
    const Snapshot before = Snapshot::Take();
    // SensorHi 64 is the value that fails. What follows it, SensorLo, its active-low mark and the
    // homing keys, must leave no trace.
    const std::string y =
        "<MaxAcceleration>50</MaxAcceleration><CountsPerUnit>1000</CountsPerUnit><MaxError_F>77</MaxError_F>"
        "<PID_Filter><P>5</P><Offset>6</Offset></PID_Filter><ControlOutput><Type>DAC</Type></ControlOutput>"
        "<Limits><SoftLimitEnable>1</SoftLimitEnable><SoftLimitHi>10</SoftLimitHi><SoftLimitLo>-10</SoftLimitLo>"
        "<SensorHi>64</SensorHi><SensorLo>3</SensorLo><SensorLoActiveLow>1</SensorLoActiveLow></Limits>"
        "<Homing><SensorInput>4</SensorInput><UseIndexPulse>0</UseIndexPulse></Homing>";
    // Valid values that must not be stored, because the load stops before it reaches this axis.
    const std::string z = "<MaxVelocity>99</MaxVelocity><Homing><UseIndexPulse>0</UseIndexPulse></Homing>";
    // The full configuration had set the index pulse, so the 0 here shows that X was processed to
    // its end.
    const std::string x = "<MaxVelocity>11</MaxVelocity><Homing><UseIndexPulse>0</UseIndexPulse></Homing>";
    ASSERT_EQ(Load(ConfigDocument(AxisElement("X-Axis", x) + AxisElement("Y-Axis", y) + AxisElement("Z-Axis", z) +
                                  "<SensorDebounce>1</SensorDebounce><AnalogSpindleScale>1</AnalogSpindleScale>")),
              RESULT_INVALID_ARGUMENT);
    EXPECT_FALSE(State().config.configLoaded);
    EXPECT_EQ(DrainNotifications(), std::vector<std::string>{
                                        "ERROR: Invalid Limit Sensor High Index. Valid values: 0 - 63, or -1 (undefined)"});

    AxisConfig xAxis = DefaultAxisConfig();
    xAxis.MaxVelocity = 11.0f;
    EXPECT_EQ(Hex(State().config.axisConfig[0]), Hex(xAxis));
    EXPECT_EQ(Hex(State().config.pidConfig[0]), Hex(PidConfig{}));
    EXPECT_FALSE(State().config.useIndexPulse[0]);

    // Y: everything read before the failing check, the failing word itself, zero after.
    AxisConfig yAxis{};
    yAxis.MaxAcceleration = 50.0f;
    yAxis.CountsPerUnit = 1000.0f;
    yAxis.MaxAccelerationScaled = 0.05f;
    yAxis.MaxError_F = 77;
    yAxis.ControlOutputType = trelk::OUTPUT_DAC;
    // Y has no Feedback or ControlInput element, yet both gains already hold their default of 1,
    // so these sections were handled before the limits.
    yAxis.FeedbackGain = 1.0f;
    yAxis.ControlInputGain = 1.0f;
    yAxis.SoftLimitHi = 10;
    yAxis.SoftLimitLo = -10;
    // The word is stored before it is checked, so the refused 64 remains in the record.
    yAxis.SensorHi = 64;
    EXPECT_EQ(Hex(State().config.axisConfig[1]), Hex(yAxis));
    PidConfig yPid{};
    // The PID values are complete although the axis failed, since they too are written before the
    // limit sensors are checked.
    yPid.P = 5;
    yPid.Offset = 6;
    yPid.MaxError_F = 77;
    EXPECT_EQ(Hex(State().config.pidConfig[1]), Hex(yPid));
    // The file says 0, but homing comes after the limits, so the setting from the earlier load
    // survives.
    EXPECT_EQ(State().config.useIndexPulse[1], before.useIndexPulse[1]);

    for (int axis = 2; axis < 8; ++axis) {
        SCOPED_TRACE(AXES[axis]);
        // Zeros, not defaults: the axis records are cleared before any axis is read, and defaults
        // are filled in axis by axis. The PID records and index-pulse settings get no such
        // clearing and keep the previous load's values.
        EXPECT_EQ(Hex(State().config.axisConfig[axis]), Hex(AxisConfig{}));
        EXPECT_EQ(Hex(State().config.pidConfig[axis]), Hex(before.pid[axis]));
        EXPECT_EQ(State().config.useIndexPulse[axis], before.useIndexPulse[axis]);
    }
    // The document holds a debounce and a spindle scale of 1, but the globals are read after the
    // axes and so are not reached.
    EXPECT_EQ(Hex(State().config.ioConfig), Hex(before.io));
    EXPECT_EQ(State().config.analogSpindleScale, before.analogSpindleScale);
    // configLoaded is false, so the mix of new, cleared and old records must be refused for
    // download.
    EXPECT_EQ(zelAPIDownloadConfig(), RESULT_CONFIG_ERROR);
}

TEST_F(ConfigLoaderTest, WordOf30CharactersFailsTheLoadAndNamesTheValue) {
    struct Case {
        std::string body;
        std::string where;
    };
    // One character over the limit. A word of 29 characters that matches nothing is accepted and
    // means none, as the FeedbackWord29CharactersIsNone row shows; at 30 the whole load fails.
    const std::string word30(30, 'S');
    // The second value is 1048576 characters long, to show that length alone decides. In the third
    // the word has 30 characters without the blanks around it.
    const Case cases[] = {
        {"<ControlOutput><Type>" + word30 + "</Type></ControlOutput>", "Y-Axis/ControlOutput/Type"},
        {"<Feedback><Source>" + std::string(1 << 20, 'e') + "</Source></Feedback>", "Y-Axis/Feedback/Source"},
        {"<ControlInput><Source> " + word30 + " </Source></ControlInput>", "Y-Axis/ControlInput/Source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        LoadFullConfig();
        EXPECT_EQ(Load(ConfigDocument(AxisElement("Y-Axis", c.body))), RESULT_CONFIG_ERROR);
        EXPECT_FALSE(State().config.configLoaded);
        // The message gives the element's path within the document and the file, but not the
        // overlong value itself.
        EXPECT_EQ(DrainNotifications(),
                  std::vector<std::string>{"ERROR: Load XML Config Failed. Value of " + c.where +
                                           " in XML configuration file '" + path_ +
                                           "' is too long (at most 29 characters)"});
    }
}

TEST_F(ConfigLoaderTest, NotificationsShowThePathAsPassed) {
    // 245 characters in all, split over a folder and a file because file systems commonly limit a
    // single name to 255.
    const std::string longName = std::string(120, 'd') + "/" + std::string(120, 'f') + ".xml";
    // The percent sequences must come back unchanged, which they would not if the path were used
    // as a printf format.
    const std::string percentName = "100%s %d.xml";
    for (const std::string& name : {longName, percentName}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Load(ConfigDocument(""), name), RESULT_OK);
        EXPECT_EQ(LastNotification(), "XML Configuration Loaded (" + path_ + ")");
    }
    // Keeps the long-path case meaningful: the path must really reach 200 characters.
    ASSERT_GE(folder_.Path().string().size() + longName.size(), 200u);

    // A relative path is opened against the current folder and reported as given.
    const auto previous = std::filesystem::current_path();
    folder_.Write("trelkConfig.xml", ConfigDocument(""));
    // The current folder belongs to the whole process. The results are therefore kept in variables
    // and checked after it has been restored, so a failing check cannot leave later tests in this
    // folder.
    std::filesystem::current_path(folder_.Path());
    const int32_t found = zelAPILoadXMLConfig("trelkConfig.xml");
    const std::string foundText = LastNotification();
    // Here the folder is missing, not just the file, and the system may word that differently, so
    // the expected reason is asked for that case.
    const int32_t missing = zelAPILoadXMLConfig("missing/trelkConfig.xml");
    const std::string missingText = LastNotification();
    std::filesystem::current_path(previous);
    EXPECT_EQ(found, RESULT_OK);
    EXPECT_EQ(foundText, "XML Configuration Loaded (trelkConfig.xml)");
    EXPECT_EQ(missing, RESULT_CONFIG_ERROR);
    EXPECT_EQ(missingText,
              LoadFailedText("missing/trelkConfig.xml") + ": it cannot be read: " + trelk::test::NoSuchFileReason(trelk::test::Missing::Folder));
}

// Compares the raw bytes; the carriage return and line feed inside would reveal a file that was
// rewritten with other line ends.
TEST_F(ConfigLoaderTest, LoadingLeavesTheFileUnchanged) {
    const std::string document = ConfigDocument(AxisElement("X-Axis", "<MaxVelocity>3</MaxVelocity>\r\n"));
    ASSERT_EQ(Load(document), RESULT_OK);
    EXPECT_EQ(trelk::test::ReadBytes(path_), document);
}

}  // namespace

namespace {

TEST_F(ConfigLoaderTest, ExampleConfigurationIsAThreeAxisStepperMachineWithAServoRotaryTable) {
    // The macro supplies the path of the example file. The checks below mostly test properties,
    // not exact numbers, so its values can be tuned without changing this test.
    ASSERT_EQ(zelAPILoadXMLConfig(TRELK_SAMPLE_CONFIG), RESULT_OK) << LastNotification();
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(AXES[axis]);
        const AxisConfig& a = State().config.axisConfig[axis];
        EXPECT_EQ(a.ControlOutputType, trelk::OUTPUT_STEPPER);
        EXPECT_EQ(a.FeedbackSource, trelk::FEEDBACK_ENCODER);
        EXPECT_EQ(a.ControlInputSource, trelk::INPUT_MOTIONPLANNER);
        EXPECT_GT(a.CountsPerUnit, 0.0f);
        EXPECT_GT(a.MaxVelocity, 0.0f);
        EXPECT_GT(a.MaxAccelerationScaled, 0.0f);
        // Strict comparisons, because disabled soft limits are stored as exactly these two
        // extremes.
        EXPECT_LT(a.SoftLimitHi, INT_MAX32);
        EXPECT_GT(a.SoftLimitLo, INT_MIN32);
        EXPECT_NE(a.SensorLo, trelk::NO_SENSOR);
        EXPECT_NE(a.SensorHi, trelk::NO_SENSOR);
        // Homing uses a sensor on every fitted axis.
        EXPECT_LE(a.HomeSensorInput & 0x7FFF, 63);
    }
    // A: a servo drive on the analog output with its own encoder, endless, homed in place.
    const AxisConfig& a = State().config.axisConfig[3];
    EXPECT_EQ(a.ControlOutputType, trelk::OUTPUT_DAC);
    EXPECT_EQ(a.FeedbackSource, trelk::FEEDBACK_ENCODER);
    EXPECT_EQ(a.FeedbackIndex, 3);
    EXPECT_GT(a.CountsPerUnit, 0.0f);
    EXPECT_GT(a.MaxError_F, 0);
    // The opposite of the first three axes: the extremes mean that no soft limit is set, as an
    // endless axis needs.
    EXPECT_EQ(a.SoftLimitHi, INT_MAX32);
    EXPECT_EQ(a.SoftLimitLo, INT_MIN32);
    EXPECT_EQ(a.HomeSensorInput, trelk::NO_SENSOR);
    const PidConfig& servo = State().config.pidConfig[3];
    EXPECT_GT(servo.P, 0);
    EXPECT_GT(servo.D, 0);
    // One key in the file fills both fields, so they must be equal.
    EXPECT_EQ(servo.MaxError_F, a.MaxError_F);
    // Axes that the example does not fit must load as pure defaults.
    for (int axis = 4; axis < 8; ++axis) EXPECT_EQ(Hex(State().config.axisConfig[axis]), Hex(DefaultAxisConfig())) << AXES[axis];
    EXPECT_EQ(State().config.ioConfig.EStopInput & trelk::SENSOR_ACTIVE_LOW, trelk::SENSOR_ACTIVE_LOW);
    // The bit test above is not enough by itself: the unassigned word 0xFFFF has bit 15 set as
    // well.
    EXPECT_NE(State().config.ioConfig.EStopInput, trelk::NO_SENSOR);
}

}  // namespace
