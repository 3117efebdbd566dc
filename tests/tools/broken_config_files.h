/*
 * Builds a table of small configuration texts, each paired with the exact finding expected for it.
 * Most findings start with a line number, so the line breaks in the texts are part of the
 * expectation. The helpers fix that layout and fill in enough of a valid axis that only the
 * intended mistake is left to report; entries that need another layout write out the whole file.
 * The last group holds values that can be read but are dangerous or contradictory on a machine.
 */
#pragma once
// Configuration files the library loads (or refuses) without a word of its own,
// each with the one finding check-config gives for it ("FILE:" goes before it).
#include <string>
#include <vector>

namespace trelk::test {

// The finding carries its own separator after "FILE:". One that starts with "3:" gives "FILE:3:
// ...", while one about something absent has no line to point at and starts with a space, giving
// "FILE: Y-Axis: ...".
struct BrokenFile {
    const char* name;
    std::string text;
    std::string finding;
};

// A well-formed axis around one element, on line 3 of the file.
inline std::string XAxisWith(const std::string& element) {
    return "<TRELKConfig>\n<X-Axis>\n" + element + "\n<CountsPerUnit>100</CountsPerUnit>\n</X-Axis>\n</TRELKConfig>\n";
}

// A servo axis on encoder channel 0 with P 100 and a following-error trip, around elements of its own.
inline std::string ServoAxisWith(const std::string& elements) {
    return "<TRELKConfig>\n<X-Axis>\n<CountsPerUnit>100</CountsPerUnit><ControlOutput><Type>DAC</Type></ControlOutput>"
           "<Feedback><Source>Encoder</Source></Feedback>" + elements + "\n</X-Axis>\n</TRELKConfig>\n";
}

// 32 bytes, 16 UTF-16 code units: a word the loader reads (and knows not).
inline std::string SixteenTwoByteLetters() {
    // Each pass adds one letter as two escaped bytes, so the result does not depend on the
    // encoding of this source. The entry calls this function for both the file and its finding,
    // which must quote the word whole.
    std::string text;
    for (int i = 0; i < 16; ++i) text += "\xC3\x84";
    return text;
}

// Each call builds a fresh vector, so a caller may change its copy. A new entry needs a text that
// yields exactly one finding, with the line number counted from the line breaks in that text.
inline std::vector<BrokenFile> BrokenFiles() {
    // Some findings hold numbers worked out from the text, so the two must change together. In the
    // entry that is not well-formed, the root tag and its line break take 14 characters and the
    // axis tag with its own 9, so the closing tag starts at offset 23 and its name at 25, the
    // offset reported. In the crossed polarity entry, SensorHi 1 takes the 1 from
    // SensorLoActiveLow and becomes 0x8001, while SensorLo 2 takes the 0 from SensorHiActiveLow
    // and stays 0x0002.
    return {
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
        // What the library reads by its own rules, where a checker of its own went wrong.
        {"a second top-level element", "<TRELKConfig>\n<X-Axis><CountsPerUnit>1</CountsPerUnit></X-Axis>\n</TRELKConfig>\n<Extra/>",
         "4: it has a second top-level element, Extra, after TRELKConfig: the library refuses the file"},
        {"root name with two prefixes", "<a:b:TRELKConfig>\n</a:b:TRELKConfig>",
         "1: its root element is a:b:TRELKConfig, not TRELKConfig: the library refuses the file"},
        {"key name with two prefixes", XAxisWith("<a:b:MaxVelocity>500</a:b:MaxVelocity>"),
         "3: X-Axis/b:MaxVelocity: unknown element b:MaxVelocity under X-Axis, the library skips it"},
        {"a vertical tab for a number", XAxisWith("<Feedback><Gain>&#11;</Gain></Feedback>"),
         "3: X-Axis/Feedback/Gain: '\\x0B' is not a number: the library reads 0"},
        {"a raw vertical tab for a number", XAxisWith("<Feedback><Gain>\v</Gain></Feedback>"),
         "3: X-Axis/Feedback/Gain: '\\x0B' is not a number: the library reads 0"},
        {"a word of 16 two-byte characters", XAxisWith("<ControlOutput><Type>" + SixteenTwoByteLetters() + "</Type></ControlOutput>"),
         "3: X-Axis/ControlOutput/Type: '" + SixteenTwoByteLetters() +
             "' is not one of STEPPER, DAC, ECAT (any case): the library reads none (0)"},
        {"a number below the float range", XAxisWith("<MaxVelocity>1e-999</MaxVelocity>"),
         "3: X-Axis/MaxVelocity: '1e-999' is too small for a 32-bit float: the library reads 0"},
        // What is dangerous on a machine.
        {"crossed limit switch polarity",
         XAxisWith("<Limits><SensorHi>1</SensorHi><SensorLo>2</SensorLo><SensorHiActiveLow>0</SensorHiActiveLow>"
                   "<SensorLoActiveLow>1</SensorLoActiveLow></Limits>"),
         "2: X-Axis: SensorHiActiveLow 0 and SensorLoActiveLow 1 differ, and the loader takes each switch's polarity "
         "from the other's key: the records carry SensorHi 0x8001, SensorLo 0x0002: the high limit switch reads "
         "active-low, the low one active-high"},
        {"servo without a following-error trip", ServoAxisWith("<PID_Filter><P>100</P></PID_Filter>"),
         "2: X-Axis: MaxError_F 0 on a DAC (servo) axis: no following-error trip"},
        {"servo gain of the wrong sign", ServoAxisWith("<MaxError_F>500</MaxError_F><PID_Filter><P>-400</P></PID_Filter>"),
         "2: X-Axis: PID_Filter/P -400 with encoder polarity 1 on channel 0: the output drives the axis away from its "
         "target, it runs away"},
        {"counts per unit written as 0", "<TRELKConfig>\n<X-Axis><CountsPerUnit>0</CountsPerUnit></X-Axis></TRELKConfig>",
         "2: X-Axis: CountsPerUnit is 0"},
        {"negative counts per unit", "<TRELKConfig>\n<X-Axis><CountsPerUnit>-100</CountsPerUnit></X-Axis></TRELKConfig>",
         "2: X-Axis: CountsPerUnit -100 is negative: positions, moves and soft limits of this axis change sign"},
        {"soft limits that leave no room",
         XAxisWith("<Limits><SoftLimitEnable>1</SoftLimitEnable><SoftLimitLo>100</SoftLimitLo><SoftLimitHi>-1</SoftLimitHi></Limits>"),
         "2: X-Axis: SoftLimitLo 100 is above SoftLimitHi -1: no position lies within the soft limits"},
        {"two axes on one encoder",
         "<TRELKConfig>\n<X-Axis><CountsPerUnit>1</CountsPerUnit><Feedback><Source>Encoder</Source></Feedback></X-Axis>\n"
         "<Y-Axis><CountsPerUnit>1</CountsPerUnit><Feedback><Source>Encoder</Source></Feedback></Y-Axis></TRELKConfig>",
         "3: Y-Axis: reads encoder channel 0 as X-Axis does"},
        {"an axis left out",
         "<TRELKConfig>\n<X-Axis><CountsPerUnit>1</CountsPerUnit></X-Axis>\n<Z-Axis><CountsPerUnit>1</CountsPerUnit></Z-Axis></TRELKConfig>",
         " Y-Axis: no Y-Axis element, though Z-Axis is there"},
    };
}

}  // namespace trelk::test
