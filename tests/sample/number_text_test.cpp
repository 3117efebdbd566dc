// What the window reads from a number box and how it shows a position, the same
// for both front-ends: a number is one whole finite decimal number, blanks around
// it allowed; anything else is none, so that nothing is sent.
#include <gtest/gtest.h>

#include <optional>

#include "sample/form/number_text.h"

using trelk::sample::ParseNumber;
using trelk::sample::PositionText;
using trelk::sample::TrimSpaces;

TEST(SampleNumberText, NumberBoxes) {
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"12.5", 12.5},   {"-3.25", -3.25}, {" 7 ", 7.0},      {"+5", 5.0},        {"1e3", 1000.0},
        {".5", 0.5},      {"5.", 5.0},      {"0", 0.0},        {"\t60000\n", 60000.0},
        {"", std::nullopt},     {"   ", std::nullopt},  {"12,5", std::nullopt}, {"fast", std::nullopt},
        {"5 5", std::nullopt},  {"5e", std::nullopt},   {"+-5", std::nullopt},  {"0x10", std::nullopt},
        {"inf", std::nullopt},  {"-inf", std::nullopt}, {"nan", std::nullopt},  {"1e999", std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string("\"") + entry.text + "\"");
        EXPECT_EQ(ParseNumber(entry.text), entry.number);
    }
}

TEST(SampleNumberText, PositionsInTheGeneralFormUpTo15Digits) {
    const struct {
        double position;
        const char* text;
    } cases[] = {{0.0, "0"},        {-2.5, "-2.5"},           {25.4, "25.4"},           {1.0 / 3.0, "0.333333333333333"},
                 {123456789.0, "123456789"}, {1e20, "1e+20"}, {0.0001, "0.0001"},       {1e-5, "1e-05"}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(PositionText(entry.position), entry.text);
    }
}

TEST(SampleNumberText, OnlySpacesAreTrimmed) {
    EXPECT_EQ(TrimSpaces("  a1b2c3  "), "a1b2c3");
    EXPECT_EQ(TrimSpaces("a b"), "a b");
    EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimSpaces("    "), "");
}
