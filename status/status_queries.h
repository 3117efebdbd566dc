#pragma once
// Reads of the committed status; none talks to the controller. Out-flags are one
// byte. They read across the records (online and serial from the link, the
// status, the axis scale), so they take the whole state.
#include <cstdint>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "base/result_codes.h"

namespace trelk {

ResultCode IsOnline(const ControllerState& state, std::uint8_t* value);
ResultCode IsArmed(const ControllerState& state, std::uint8_t* value);
ResultCode GetSerial(const ControllerState& state, char* text);
ResultCode GetFollowError(const ControllerState& state, std::uint32_t axis, double* value);
ResultCode GetFollowErrorBits(const ControllerState& state, std::int32_t* value);
ResultCode IsHomeFound(const ControllerState& state, std::uint32_t axis, std::uint8_t* value);
ResultCode IsMoving(const ControllerState& state, std::uint32_t axis, std::uint8_t* value);
// Writes 1.0 into the axis's CountsPerUnit when it is zero.
ResultCode GetAxisPosition(ControllerState& state, std::uint32_t axis, double* value);
ResultCode IsMotionDone(const ControllerState& state, std::int32_t axis, std::int32_t sequenceId, std::uint8_t* value);
ResultCode GetMotionSequenceID(const ControllerState& state, std::uint32_t axis, std::int32_t* value);
ResultCode GetEncoderCounts(const ControllerState& state, std::uint32_t channel, std::int32_t* value);
ResultCode GetDigitalInput(const ControllerState& state, std::uint32_t port, std::uint32_t bit, std::uint8_t* value);
ResultCode GetDigitalOutput(const ControllerState& state, std::uint32_t port, std::uint32_t bit, std::uint8_t* value);
// Copies the link's counters into the caller's struct, as much of it as both this
// version and the caller's size (whole members only) know; size then says how much.
// Online or not. RESULT_INVALID_ARGUMENT, nothing written, when the caller's size is
// smaller than the first version's struct.
ResultCode GetLinkStatistics(const ControllerState& state, TRELKLinkStatistics* statistics);

}  // namespace trelk
