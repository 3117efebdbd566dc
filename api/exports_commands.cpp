// Exports that command the controller: arming, motion, outputs and resets.
#include "TRELKMotionControlAPI.h"
#include "api/arming.h"
#include "api/export_guard.h"
#include "commands/motion.h"
#include "commands/outputs.h"

using namespace trelk;

namespace {
LinkRecord& Link() { return State().link; }
StatusRecord& Status() { return State().status; }
}  // namespace

extern "C" {

TRELK_API int32_t TRELK_CALL zelCmdArm(int32_t armParameter) {
    return CommandPathExport("zelCmdArm", [&] { return SendArmRequest(TheLibrary(), true, armParameter); });
}

TRELK_API int32_t TRELK_CALL zelCmdDisarm(void) {
    return CommandPathExport("zelCmdDisarm", [] { return SendArmRequest(TheLibrary(), false, 0); });
}

TRELK_API int32_t TRELK_CALL zelCmdExecuteMove(uint32_t axis, double position, double speed, double acceleration,
                                               int32_t moveType, int32_t sequenceId) {
    return CommandPathExport("zelCmdExecuteMove", [&] {
        return ExecuteMove(Link(), Status(), State().config, axis, position, speed, acceleration, moveType, sequenceId);
    });
}

TRELK_API int32_t TRELK_CALL zelCmdCancelMove(uint32_t axis, int32_t cancelOption) {
    return CommandPathExport("zelCmdCancelMove", [&] { return CancelMove(Link(), Status(), axis, cancelOption); });
}

TRELK_API int32_t TRELK_CALL zelCmdExecuteHoming(uint32_t axis, double position, double speed, double acceleration,
                                                 int32_t reverse) {
    return CommandPathExport("zelCmdExecuteHoming",
                         [&] { return ExecuteHoming(Link(), Status(), State().config, axis, position, speed, acceleration, reverse); });
}

TRELK_API int32_t TRELK_CALL zelCmdSetDACOutput(int32_t unused, double voltage) {
    return CommandPathExport("zelCmdSetDACOutput", [&] { return SetDACOutput(Link(), unused, voltage); });
}

TRELK_API int32_t TRELK_CALL zelCmdSetDigitalOutput(uint32_t port, uint32_t bit, int32_t state) {
    return ExchangePathExport("zelCmdSetDigitalOutput", [&] { return SetDigitalOutput(Link(), port, bit, state); });
}

TRELK_API int32_t TRELK_CALL zelCmdClearAxisPosition(int32_t axis) {
    return CommandPathExport("zelCmdClearAxisPosition", [&] { return ClearAxisPosition(Link(), Status(), axis); });
}

TRELK_API int32_t TRELK_CALL zelCmdClearEncoderCounts(int32_t channel) {
    return CommandPathExport("zelCmdClearEncoderCounts", [&] { return ClearEncoderCounts(Link(), channel); });
}

}  // extern "C"
