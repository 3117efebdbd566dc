/*
 * Turns a position error into a limited drive output, using gains decoded from the downloaded
 * servo filter record. Update carries the error sum, the previous error and the low-pass state
 * from one call to the next, so it has to run once per servo period. Reset clears that state but
 * keeps the gains.
 */
#include "sim/servo_filter.h"

#include <algorithm>
#include <cmath>

#include "sim/protocol.h"
#include "sim/wire.h"

namespace trelk::sim {

ServoFilterRecord ServoFilterRecord::Decode(const std::vector<std::uint8_t>& record) {
    namespace field = protocol::pid_record;
    ServoFilterRecord decoded;
    decoded.p = wire::LoadI32(record, field::P);
    decoded.i = wire::LoadI32(record, field::I);
    decoded.d = wire::LoadI32(record, field::D);
    decoded.deadband = wire::LoadI32(record, field::DEADBAND);
    decoded.integratorLimit = wire::LoadI32(record, field::MAX_ERROR_I);
    decoded.offset = wire::LoadI32(record, field::OFFSET);
    decoded.velocityFeedForward = wire::LoadI32(record, field::VEL_FEED_FORWARD);
    decoded.lowPass = wire::LoadI32(record, field::LOW_PASS_FILTER);
    decoded.followErrorLimit = wire::LoadI32(record, field::MAX_ERROR_F);
    return decoded;
}

// followErrorLimit is left out: a record with only that field set still counts as all zero and
// gets no servo loop.
bool ServoFilterRecord::AllZero() const {
    return p == 0 && i == 0 && d == 0 && deadband == 0 && integratorLimit == 0 && offset == 0 &&
           velocityFeedForward == 0 && lowPass == 0;
}

// Dividing by LOW_PASS_MAX + 1 keeps the pole below 1, where the output would never move.
ServoFilter::ServoFilter(const ServoFilterRecord& record)
    : record_(record),
      lowPassPole_(static_cast<double>(std::clamp(record.lowPass, 0, LOW_PASS_MAX)) / (LOW_PASS_MAX + 1)) {}

void ServoFilter::Reset() {
    errorSum_ = 0;
    previousError_ = 0;
    filtered_ = 0;
}

// With a deadband of 5, an error of 5 is seen as 0 but 6 as the full 6.
std::int32_t ServoFilter::Update(double error, double commandStep) {
    // Inside the deadband the filter sees no error at all.
    const double seen = std::fabs(error) <= record_.deadband ? 0.0 : error;
    double integral = 0;
    // This test also keeps the division below from meeting a zero gain.
    if (record_.integratorLimit > 0 && record_.i != 0) {
        // The sum stops growing where its term reaches the limit (no wind-up).
        const double limit = static_cast<double>(record_.integratorLimit) / (std::fabs(record_.i) * I_SCALE);
        errorSum_ = std::clamp(errorSum_ + seen, -limit, limit);
        integral = record_.i * I_SCALE * errorSum_;
    }
    const double unfiltered = record_.p * P_SCALE * seen + integral + record_.d * D_SCALE * (seen - previousError_) +
                              record_.velocityFeedForward * VFF_SCALE * commandStep + record_.offset;
    previousError_ = seen;
    // One pole: the output moves (1 - pole) of the way to the new value each period.
    filtered_ += (1.0 - lowPassPole_) * (unfiltered - filtered_);
    // Only the returned value is limited; filtered_ keeps the unlimited one for the next period.
    const double limited = std::clamp(filtered_, -static_cast<double>(FULL_OUTPUT), static_cast<double>(FULL_OUTPUT));
    return static_cast<std::int32_t>(std::lround(limited));
}

}  // namespace trelk::sim
