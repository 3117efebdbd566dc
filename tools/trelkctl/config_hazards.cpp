/*
 * Looks for settings that load without complaint but are dangerous or useless on a machine, such
 * as a servo that runs away or limits that exclude every position. HazardFindings builds a Hazards
 * object over the effective values and records, and its Find runs the checks axis by axis,
 * gathering the results in one vector. The two functions at the end turn record codes into words
 * for a report.
 */
#include "tools/trelkctl/config_hazards.h"

#include <cstdio>

#include "config/config_keys.h"
#include "tools/trelkctl/config_key_text.h"

namespace trelkctl {

namespace {

constexpr std::uint16_t INPUT_BITS = 0x7FFF;

// Has no notion of an absent switch: callers rule out NO_SENSOR first, as its bits say nothing
// about polarity.
bool IsActiveLow(std::uint16_t word) { return (word & trelk::SENSOR_ACTIVE_LOW) != 0; }

// A 16-bit word needs at most four digits, so with 0x and the terminator the text takes 7 of the 8
// bytes.
std::string Hex(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", word);
    return text;
}

// Holds references to the axes and records, which must outlive it, and is meant for a single Find.
class Hazards {
public:
    Hazards(const std::array<EffectiveAxis, AXIS_COUNT>& axes, const trelk::MachineConfiguration& records)
        : axes_(axes), records_(records) {}

    std::vector<ConfigFinding> Find() {
        // A gap is an absent axis below the last present one. With elements for axes 0 and 2 only,
        // axis 1 is reported and 3 to 7 are taken as unused; with no axis at all nothing is
        // reported here.
        int lastPresent = -1;
        for (int axis = 0; axis < AXIS_COUNT; ++axis) {
            if (axes_[static_cast<std::size_t>(axis)].present) lastPresent = axis;
        }
        for (int axis = 0; axis < AXIS_COUNT; ++axis) {
            const EffectiveAxis& values = axes_[static_cast<std::size_t>(axis)];
            if (!values.present) {
                if (axis < lastPresent) Missing(axis, lastPresent);
                continue;
            }
            Switches(axis, values);
            Scaling(axis, values);
            SoftLimits(axis, values);
            Servo(axis, values);
            SharedEncoder(axis, values);
        }
        // found_ is a member, so a plain return would copy it. After the move its contents are
        // gone from this object.
        return std::move(found_);
    }

private:
    void Add(int axis, const std::string& text) {
        found_.push_back({axes_[static_cast<std::size_t>(axis)].line, trelk::AXIS_ELEMENTS[axis], text});
    }

    void Missing(int axis, int later) {
        found_.push_back({0, trelk::AXIS_ELEMENTS[axis],
                          std::string("no ") + trelk::AXIS_ELEMENTS[axis] + " element, though " +
                              trelk::AXIS_ELEMENTS[later] +
                              " is there: the axis takes the defaults (no output, 0 counts per unit), and a move "
                              "of it reports done without anything moving"});
    }

    // The loader marks each limit switch from the other's key: written unlike, the
    // two switches end up with the polarities the other one was meant to have.
    void Switches(int axis, const EffectiveAxis& values) {
        const std::uint16_t high = values.record.SensorHi;
        const std::uint16_t low = values.record.SensorLo;
        if (high == trelk::NO_SENSOR || low == trelk::NO_SENSOR || IsActiveLow(high) == IsActiveLow(low)) return;
        // The words are read crosswise to give back the keys as written. SensorHiActiveLow 1 with
        // SensorLoActiveLow 0 leaves the bit in the low switch's word, so the text names 1 and 0
        // and then says that the high switch reads active-high.
        Add(axis, std::string("SensorHiActiveLow ") + (IsActiveLow(low) ? "1" : "0") + " and SensorLoActiveLow " +
                      (IsActiveLow(high) ? "1" : "0") + " differ, and the loader takes each switch's polarity from the "
                      "other's key: the records carry SensorHi " + Hex(high) + ", SensorLo " + Hex(low) +
                      ": the high limit switch reads active-" + (IsActiveLow(high) ? "low" : "high") +
                      ", the low one active-" + (IsActiveLow(low) ? "low" : "high"));
    }

    void Scaling(int axis, const EffectiveAxis& values) {
        const double perUnit = values.countsPerUnit.value;
        // A 0 that comes from the default is left out, because the walk over the file already
        // reports a missing or empty CountsPerUnit.
        if (perUnit == 0 && !values.countsPerUnit.isDefault) {
            Add(axis, "CountsPerUnit is 0: positions of this axis are not scaled to units, every move and limit of "
                      "it is 0 counts");
        } else if (perUnit < 0) {
            Add(axis, "CountsPerUnit " + NumberText(perUnit) +
                          " is negative: positions, moves and soft limits of this axis change sign");
        }
    }

    void SoftLimits(int axis, const EffectiveAxis& values) {
        // Equal limits pass, as one position still lies within them; 5000 to 1000 is reported.
        if (!values.SoftLimitsOn() || values.record.SoftLimitLo <= values.record.SoftLimitHi) return;
        Add(axis, "SoftLimitLo " + std::to_string(values.record.SoftLimitLo) + " is above SoftLimitHi " +
                      std::to_string(values.record.SoftLimitHi) + ": no position lies within the soft limits");
    }

    // A servo axis is held by its filter alone; the controller stops it only on the trip.
    void Servo(int axis, const EffectiveAxis& values) {
        if (values.record.ControlOutputType != trelk::OUTPUT_DAC) return;
        if (values.record.MaxError_F <= 0) {
            Add(axis, "MaxError_F " + std::to_string(values.record.MaxError_F) +
                          " on a DAC (servo) axis: no following-error trip, the controller does not stop an axis "
                          "that runs away");
        }
        const std::int32_t gain = values.pid.P;
        const int channel = values.record.FeedbackIndex;
        // The channel is checked before it is used as an index; outside the table, polarity 1
        // stands in and the sign of the gain alone decides.
        const int polarity = channel >= 0 && channel < trelk::ENCODER_CHANNEL_COUNT
                                 ? records_.ioConfig.EncoderPolarity[channel]
                                 : 1;
        if (gain == 0) {
            // Zero gain has its own branch, since its product is 0 and the sign test would miss
            // it.
            Add(axis, "PID_Filter/P is 0 on a DAC (servo) axis: nothing drives it towards its target");
        } else if (static_cast<long long>(gain) * polarity < 0) {
            // The sign of the product decides: 500 with polarity -1 is reported, -500 with -1 is
            // not. It is computed in 64 bits because the lowest 32-bit gain times -1 does not fit
            // in 32.
            Add(axis, "PID_Filter/P " + std::to_string(gain) + " with encoder polarity " + std::to_string(polarity) +
                          " on channel " + std::to_string(channel) +
                          ": the output drives the axis away from its target, it runs away");
        }
    }

    void SharedEncoder(int axis, const EffectiveAxis& values) {
        if (values.record.FeedbackSource != trelk::FEEDBACK_ENCODER) return;
        // Looking only at earlier axes reports a pair once, on the later axis. If axes 0, 1 and 2
        // share a channel, 1 and 2 both name axis 0, as the search ends at the first match.
        for (int other = 0; other < axis; ++other) {
            const EffectiveAxis& earlier = axes_[static_cast<std::size_t>(other)];
            if (earlier.present && earlier.record.FeedbackSource == trelk::FEEDBACK_ENCODER &&
                earlier.record.FeedbackIndex == values.record.FeedbackIndex) {
                Add(axis, std::string("reads encoder channel ") + std::to_string(values.record.FeedbackIndex) +
                              " as " + trelk::AXIS_ELEMENTS[other] + " does: one of them follows the other's motor");
                return;
            }
        }
    }

    const std::array<EffectiveAxis, AXIS_COUNT>& axes_;
    const trelk::MachineConfiguration& records_;
    std::vector<ConfigFinding> found_;
};

}  // namespace

std::vector<ConfigFinding> HazardFindings(const std::array<EffectiveAxis, AXIS_COUNT>& axes,
                                          const trelk::MachineConfiguration& records) {
    return Hazards(axes, records).Find();
}

std::string SwitchText(std::uint16_t word) {
    // Tested before the mask, which would otherwise show the marker as an input number.
    if (word == trelk::NO_SENSOR) return "none";
    return "input " + std::to_string(word & INPUT_BITS) + ", active " + (IsActiveLow(word) ? "low" : "high");
}

// A code that the table does not hold reads as "none", the same as no output.
std::string OutputTypeWord(std::int32_t code) {
    for (const trelk::WordCode& word : trelk::CONTROL_OUTPUT_TYPES) {
        if (word.code == code) return word.word;
    }
    return "none";
}

}  // namespace trelkctl
