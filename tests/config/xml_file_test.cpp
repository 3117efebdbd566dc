// Reading a configuration document: opening, element lookup, element text and
// the conversions of the three reads.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

#include "config/xml_file.h"
#include "tests/config/config_files.h"

using trelk::CXMLFile;
using trelk::test::ConfigDocument;
using trelk::test::ConfigFolder;
using trelk::test::ReadBytes;

namespace {

// Drives CXMLFile with small documents written to disk and compares each result with an expected
// value. OpenDocument writes config.xml in folder_, opens it under the root name TRELKConfig and
// keeps the reader in file_; OpenValue wraps one element and goes through it. The table tests loop
// over cases, with a trace naming the case, so one failure does not hide the next. Opening tests
// build their own CXMLFile, since an object opens only once, and the FindChild test works on a
// pugi document in memory.
class XmlFileTest : public testing::Test {
protected:
    // An opened file holding the document; the test fails if it does not open.
    CXMLFile& OpenDocument(const std::string& document) {
        path_ = folder_.Write("config.xml", document);
        // The assignment destroys the reader of the previous call, so a reference returned earlier
        // dangles after the next OpenDocument or OpenValue. The loops below therefore fetch the
        // reference anew for each case.
        file_ = std::make_unique<CXMLFile>(path_.c_str());
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // method must return a reference. After a failed open the test goes on, with the document
        // in the failure text.
        EXPECT_TRUE(file_->Open("TRELKConfig")) << document;
        return *file_;
    }

    // An opened file whose X-Axis element holds one element named key with text.
    CXMLFile& OpenValue(const std::string& key, const std::string& text) {
        // Key and text go in unescaped, so markup in text becomes real markup: key V with text
        // a<!-- b -->c yields <X-Axis><V>a<!-- b -->c</V></X-Axis>. The element text test depends
        // on this.
        return OpenDocument(ConfigDocument("<X-Axis><" + key + ">" + text + "</" + key + "></X-Axis>"));
    }

    // Members are destroyed in reverse order: the reader in file_ goes first, then the path string
    // it was built from, then the folder holding the file.
    ConfigFolder folder_;
    std::string path_;
    std::unique_ptr<CXMLFile> file_;
    char buffer_[32]{};
};

// The root name is compared without case and without its prefix, while XML's own rule that start
// and end tags match exactly still holds. So <TRELKCONFIG/> opens, but <TRELKConfig></TRELKconfig>
// does not.
TEST_F(XmlFileTest, OpensOnlyWellFormedFilesWithTheRootNameInAnyCase) {
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    };
    // The length is given because the text contains zero bytes; without it the string would end
    // after the first '<'. It is 2 bytes of byte order mark plus 14 characters of 2 bytes each, 30
    // in all.
    const std::string utf16Root = std::string("\xFF\xFE<\0t\0r\0e\0l\0k\0c\0o\0n\0f\0i\0g\0/\0>\0", 30);
    const Case cases[] = {
        {"as written", "<TRELKConfig/>", true},
        {"lower case", "<trelkconfig></trelkconfig>", true},
        {"capitals", "<TRELKCONFIG/>", true},
        {"namespace prefix", "<c:TRELKConfig xmlns:c=\"urn:trelk\"><c:X-Axis/></c:TRELKConfig>", true},
        {"declaration, comment and document type before the root",
         "<?xml version=\"1.0\"?><!-- machine --><!DOCTYPE TRELKConfig><TRELKConfig/>", true},
        {"UTF-16 with byte order mark", utf16Root, true},
        {"other root", "<OtherConfig/>", false},
        {"longer root name", "<TRELKConfigs/>", false},
        {"root name as a prefix", "<TRELKConfig:Machine xmlns:TRELKConfig=\"urn:x\"/>", false},
        {"unclosed root", "<TRELKConfig><X-Axis></X-Axis>", false},
        {"mismatched end tag", "<TRELKConfig></TRELKconfig>", false},
        {"two root elements", "<TRELKConfig/><TRELKConfig/>", false},
        {"empty file", "", false},
        {"only a comment", "<!-- nothing -->", false},
        {"not XML", "MaxVelocity=10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.Write("open.xml", c.bytes);
        CXMLFile file(path.c_str());
        EXPECT_EQ(file.Open("TRELKConfig"), c.opens);
    }
}

// A directory is tried besides an absent file because some systems let a directory be opened for
// reading and fail only at the read itself.
TEST_F(XmlFileTest, FilesThatCannotBeReadDoNotOpen) {
    const std::string missing = (folder_.Path() / "missing.xml").string();
    const std::string folder = folder_.Path().string();
    for (const std::string& path : {missing, folder}) {
        SCOPED_TRACE(path);
        CXMLFile file(path.c_str());
        EXPECT_FALSE(file.Open("TRELKConfig"));
    }
}

TEST_F(XmlFileTest, OpensAtMostOnce) {
    const std::string path = folder_.Write("config.xml", "<TRELKConfig/>");
    CXMLFile file(path.c_str());
    // Fatal on failure: if the first open did not succeed, the false expected from the second
    // would prove nothing about opening twice.
    ASSERT_TRUE(file.Open("TRELKConfig"));
    EXPECT_FALSE(file.Open("TRELKConfig"));
}

TEST(XmlFindChild, MatchesLocalNamesExactlyAndTakesTheFirst) {
    pugi::xml_document document;
    // The decoys come before the real element: a comment and a piece of text that both read
    // X-Axis, and a lower-case maxvelocity. A second X-Axis follows so that the ids tell which one
    // was taken.
    ASSERT_TRUE(document.load_string(
        "<TRELKConfig><!--X-Axis--><maxvelocity>1</maxvelocity>X-Axis<X-Axis id=\"first\"/><X-Axis id=\"second\"/>"
        "<m:Y-Axis xmlns:m=\"urn:trelk\" id=\"prefixed\"/></TRELKConfig>"));
    const pugi::xml_node root = document.document_element();

    // In pugixml, asking a null node for an attribute gives an empty value, so a lookup that finds
    // nothing fails the comparison here instead of crashing.
    EXPECT_STREQ(CXMLFile::FindChild(root, "X-Axis").attribute("id").value(), "first");
    EXPECT_STREQ(CXMLFile::FindChild(root, "Y-Axis").attribute("id").value(), "prefixed");
    // Unlike the root name in Open, child names are matched with case. The prefix belongs to the
    // document alone: Y-Axis finds m:Y-Axis, but asking for m:Y-Axis finds nothing.
    EXPECT_FALSE(CXMLFile::FindChild(root, "MaxVelocity"));
    EXPECT_FALSE(CXMLFile::FindChild(root, "x-axis"));
    EXPECT_FALSE(CXMLFile::FindChild(root, "m:Y-Axis"));
    // Below a missing element everything is missing too.
    EXPECT_FALSE(CXMLFile::FindChild(CXMLFile::FindChild(root, "Z-Axis"), "MaxVelocity"));
}

TEST_F(XmlFileTest, ElementTextGathersAllCharacterDataBeneathAndTrimsTheEnds) {
    struct Case {
        const char* content;
        const char* text;
    };
    // Pieces are joined in document order, at any depth, and only the result is trimmed. In the
    // second case " ab ", "cd", "ef", "gh" and "ij" join to " ab cdefghij", which loses just its
    // leading space. The third case needs the text node holding a single space to be kept, or the
    // result would be 12.
    const Case cases[] = {
        {"  12.5\t\r\n", "12.5"},
        {"<![CDATA[ ab ]]>cd<x>ef<y>gh</y><z/></x>ij", "ab cdefghij"},
        {"1<b/> <b/>2", "1 2"},
        {"a<!-- b -->c", "ac"},
        {"&lt;&#65;&#x42;&amp;&quot;", "<AB&\""},
        {"<x> </x>\n<y>\t</y>", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        CXMLFile& file = OpenValue("V", c.content);
        // ReadString gives Undefined in place of empty text, so an empty expectation in the table
        // is translated here.
        EXPECT_EQ(file.ReadString("X-Axis", "V", nullptr, buffer_), std::string(*c.text ? c.text : "Undefined"));
    }
}

TEST_F(XmlFileTest, ReadFloatConvertsAsTheDecimalConversionDoes) {
    // No case in the table converts to this value, so a result of 7.25 can only be the default, as
    // opposed to the 0 given for text that holds no number.
    constexpr float DEFAULT = 7.25f;
    struct Case {
        const char* text;
        float value;
    };
    // The longest leading part that forms a number counts and the rest is ignored: "12,5" stops at
    // the comma and gives 12, "1e+" has no exponent digits and gives 1. Text without such a part
    // gives 0, and only empty or blank text gives the default. 16777217 is 2^24 + 1, halfway
    // between two floats, and rounds to the even one, 16777216.
    const Case cases[] = {
        {"12.5", 12.5f},
        {" 12.5 ", 12.5f},
        {"12,5", 12.0f},
        {"1e3", 1000.0f},
        {"1E+3", 1000.0f},
        {"2.5e-1", 0.25f},
        {"-0.5", -0.5f},
        {"+2.5", 2.5f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e", 1.0f},
        {"1e+", 1.0f},
        {"3.5mm", 3.5f},
        {"0.1", 0.1f},
        {"16777217", 16777216.0f},
        {"3.4028235e38", FLT_MAX},
        // Too large for a float, or even a double: no number, as for "inf" below.
        {"3.4028235677e38", FLT_MAX},
        {"1e39", 0.0f},
        {"-1e39", 0.0f},
        {"1e400", 0.0f},
        {"1e999", 0.0f},
        {"-1e999", 0.0f},
        {"1e-50", 0.0f},
        {"abc", 0.0f},
        {".", 0.0f},
        {"-", 0.0f},
        {"e5", 0.0f},
        {"0x10", 0.0f},
        {"inf", 0.0f},
        {"nan", 0.0f},
        {"", DEFAULT},
        {"   ", DEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        CXMLFile& file = OpenValue("MaxVelocity", c.text);
        // Compared exactly, without a tolerance, so a conversion that is off by one float step
        // fails.
        EXPECT_EQ(file.ReadFloat("X-Axis", "MaxVelocity", nullptr, DEFAULT), c.value);
    }
    // Negative zero compares equal to zero, so the table cannot see the sign of an underflowed
    // value; signbit can.
    CXMLFile& file = OpenValue("MaxVelocity", "1e-50");
    EXPECT_FALSE(std::signbit(file.ReadFloat("X-Axis", "MaxVelocity", nullptr, DEFAULT)));
    EXPECT_EQ(file.ReadFloat("X-Axis", "Missing", nullptr, DEFAULT), DEFAULT);
    // With no key the section element itself is read, and a missing section gives the default just
    // as a missing key does.
    EXPECT_EQ(file.ReadFloat("Missing", nullptr, nullptr, DEFAULT), DEFAULT);
}

TEST_F(XmlFileTest, ReadIntConvertsDecimalDigitsAndClampsToThe32BitRange) {
    constexpr std::int32_t DEFAULT = -77;
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::string text;
        std::int32_t value;
    };
    // Conversion stops at the first character that is not a digit, so "12.9" gives 12 and "- 5",
    // with a space after the sign, gives 0. Range is judged by value and not by length: a thousand
    // nines clamp to the maximum, while 42 behind a long run of zeros stays 42.
    const Case cases[] = {
        {"12abc", 12},
        {"-1", -1},
        {"+7", 7},
        {" 42 ", 42},
        {"12.9", 12},
        {"0x10", 0},
        {"abc", 0},
        {"- 5", 0},
        {"2147483647", MAX},
        {"2147483648", MAX},
        {"12345678901", MAX},
        {"-2147483648", MIN},
        {"-2147483649", MIN},
        {"-12345678901", MIN},
        {std::string(1000, '9'), MAX},
        {"000000000000000000000000000042", 42},
        {"", DEFAULT},
        {"\n\t ", DEFAULT},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters so that the case of a thousand digits does not flood the failure
        // output.
        SCOPED_TRACE("\"" + c.text.substr(0, 40) + "\"");
        CXMLFile& file = OpenValue("Index", c.text);
        EXPECT_EQ(file.ReadInt("X-Axis", "Index", nullptr, DEFAULT), c.value);
    }
}

TEST_F(XmlFileTest, ReadStringTakesAtMost29Utf16CodeUnits) {
    const std::string smile = "\xF0\x9F\x98\x80";  // beyond the basic plane: two code units
    const std::string eAcute = "\xC3\xA9";
    struct Case {
        const char* name;
        std::string text;
        const char* result;  // null: too long
    };
    // Fifteen pairs make 30 code units, one too many. Fourteen pairs and a letter make 28 + 1 = 29
    // and fit, although they take 57 bytes in UTF-8, so neither bytes nor characters are what is
    // counted.
    std::string fifteenSmiles;
    for (int i = 0; i < 15; ++i) fifteenSmiles += smile;
    std::string fourteenSmiles;
    for (int i = 0; i < 14; ++i) fourteenSmiles += smile;
    std::string eAcutes;
    for (int i = 0; i < 29; ++i) eAcutes += eAcute;
    // Characters outside ASCII come back as one question mark each, a surrogate pair included.
    // White space around the text is trimmed before the length is judged, so 29 letters between
    // blanks still fit.
    const Case cases[] = {
        {"29 characters", std::string(29, 'a'), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"30 characters", std::string(30, 'a'), nullptr},
        {"29 characters among white space", "  " + std::string(29, 'b') + "  ", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
        {"case kept", "Stepper", "Stepper"},
        {"empty", "", "Undefined"},
        {"white space only", "   ", "Undefined"},
        {"29 two-byte characters", eAcutes, "?????????????????????????????"},
        {"14 surrogate pairs and one letter", fourteenSmiles + "x", "??????????????x"},
        {"15 surrogate pairs", fifteenSmiles, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXMLFile& file = OpenValue("Type", c.text);
        char buffer[32];
        // A known filling makes a write visible: after a refusal all 32 bytes must still be '#',
        // so not even a partial or empty string was stored.
        std::memset(buffer, '#', sizeof buffer);
        if (c.result) {
            // This compares addresses: the return value is the caller's own buffer. The next line
            // compares the contents.
            EXPECT_EQ(file.ReadString("X-Axis", "Type", nullptr, buffer), buffer);
            EXPECT_STREQ(buffer, c.result);
        } else {
            // Caught by hand instead of with a throw assertion so that the message can be checked
            // too; the explicit failure covers a call that returns normally.
            try {
                file.ReadString("X-Axis", "Type", nullptr, buffer);
                ADD_FAILURE() << "no exception";
            } catch (const CXMLFile::CXMLFileException& failure) {
                EXPECT_EQ(std::wcscmp(failure.message, L"Buffer overflow"), 0);
            }
            EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(32, '#'));
        }
    }
}

TEST_F(XmlFileTest, PathsWalkSectionKeyAndSubkeyAndMissingOnesGiveTheDefault) {
    // P differs between the axes, 11 and 22, so a value taken from the wrong section shows. The
    // last element sits directly under the root and is read with a section name alone.
    CXMLFile& file = OpenDocument(ConfigDocument(
        "<X-Axis><PID_Filter><P>11</P></PID_Filter><MaxVelocity>3</MaxVelocity></X-Axis>"
        "<Y-Axis><PID_Filter><P>22</P></PID_Filter></Y-Axis><SensorDebounce>4</SensorDebounce>"));
    // Alternating between sections and keys must not take a value from the wrong one.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(file.ReadInt("X-Axis", "PID_Filter", "P", -1), 11);
        EXPECT_EQ(file.ReadInt("Y-Axis", "PID_Filter", "P", -1), 22);
        EXPECT_EQ(file.ReadInt("X-Axis", "PID_Filter", "I", -1), -1);
        EXPECT_EQ(file.ReadInt("X-Axis", "MaxVelocity", nullptr, -1), 3);
        // MaxVelocity has text but no P below it. The read must give the default and not fall back
        // to the 3 of the parent element.
        EXPECT_EQ(file.ReadInt("X-Axis", "MaxVelocity", "P", -1), -1);
        EXPECT_EQ(file.ReadInt("Y-Axis", "MaxVelocity", nullptr, -1), -1);
        EXPECT_EQ(file.ReadInt("SensorDebounce", nullptr, nullptr, -1), 4);
        EXPECT_EQ(file.ReadInt("Z-Axis", "PID_Filter", "P", -1), -1);
    }
    char buffer[32];
    EXPECT_STREQ(file.ReadString("Z-Axis", "ControlOutput", "Type", buffer), "Undefined");
}

TEST_F(XmlFileTest, ReadingMissingPathsLeavesTheFileUnchanged) {
    // Carriage returns and indentation are included because saving the document again would be
    // likely to change them, and the final comparison is byte for byte.
    const std::string document = ConfigDocument("<X-Axis>\r\n  <MaxVelocity>3</MaxVelocity>\r\n</X-Axis>");
    {
        CXMLFile& file = OpenDocument(document);
        char buffer[32];
        file.ReadFloat("X-Axis", "MaxAcceleration", nullptr, 0.0f);
        file.ReadInt("E-Axis", "PID_Filter", "P", 0);
        file.ReadString("X-Axis", "ControlOutput", "Type", buffer);
        // The reader is destroyed before the file is compared, so anything it might write on
        // closing would be seen.
        file_.reset();
    }
    EXPECT_EQ(ReadBytes(path_), document);
}

}  // namespace
