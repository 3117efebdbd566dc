#pragma once
// The words a configuration file uses for an axis's drive output, feedback and
// command source, with the codes the controller knows them by.
#include <cstdint>
#include <cstring>
#include <span>

#include "base/machine_configuration.h"

namespace trelk {

struct WordCode {
    const char* word;  // upper case, compared whole
    std::int32_t code;
};

inline constexpr WordCode CONTROL_OUTPUT_TYPES[] = {
    {"STEPPER", OUTPUT_STEPPER},
    {"DAC", OUTPUT_DAC},
    {"ECAT", OUTPUT_ECAT},
};

inline constexpr WordCode FEEDBACK_SOURCES[] = {
    {"ENCODER", FEEDBACK_ENCODER},
};

// Tested in this order; the codes do not follow it.
inline constexpr WordCode CONTROL_INPUT_SOURCES[] = {
    {"MOTIONPLANNER", INPUT_MOTIONPLANNER},
    {"POSITIONFOLLOWER", INPUT_POSITIONFOLLOWER},
    {"MPGENCODER", INPUT_MPGENCODER},
};

// The code of the first word equal to upperText; 0 when none is.
inline std::int32_t CodeOfWord(std::span<const WordCode> table, const char* upperText) {
    for (const WordCode& entry : table) {
        if (std::strcmp(entry.word, upperText) == 0) return entry.code;
    }
    return 0;
}

}  // namespace trelk
