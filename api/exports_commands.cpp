// Exports that command the controller: arming, motion, outputs and resets, on the
// default context and, as zelx..., on the caller's.
#include "TRELKMotionControlAPI.h"
#include "api/context_export.h"
#include "api/export_guard.h"
#include "commands/arm.h"
#include "commands/motion.h"
#include "commands/outputs.h"
#include "link/link_events.h"

using namespace trelk;

namespace {

// The axis a call names, as its error record gives it (an out-of-range one too).
CallSubject AxisSubject(uint32_t axis) { return CallSubject{static_cast<int32_t>(axis), -1}; }

// Takes the Library as a parameter so that zelCmdArm and zelxCmdArm share one body; the helpers
// below do the same. The lambda may capture by reference because CommandPathExport runs it before
// returning. It must not call another command-path export on the same Library: commandLock is a
// plain std::mutex that one thread cannot take twice.
int32_t Arm(Library& library, int32_t armParameter) {
    return CommandPathExport(library, "zelCmdArm", [&](ExchangeHandOff& handOff) {
        // The hand-off goes along so that the exchange lock can be given up during a wait;
        // otherwise the data exchange of this context would stand still for that time.
        return SendArmRequest(library.state.link, library.state.status, true, armParameter, library.notifier, handOff);
    });
}

// Queues on commandLock like the other commands: a disarm issued while another thread's command
// awaits its answer starts only after that command has returned.
int32_t Disarm(Library& library) {
    return CommandPathExport(library, "zelCmdDisarm", [&](ExchangeHandOff& handOff) {
        // The arm parameter is fixed at 0 here, the same arguments DownloadConfig uses to disarm
        // before it sends the records.
        return SendArmRequest(library.state.link, library.state.status, false, 0, library.notifier, handOff);
    });
}

int32_t Move(Library& library, uint32_t axis, double position, double speed, double acceleration, int32_t moveType,
             int32_t sequenceId) {
    return CommandPathExport(library, "zelCmdExecuteMove", AxisSubject(axis), [&](ExchangeHandOff& handOff) {
        ControllerState& state = library.state;
        return ExecuteMove(state.link, state.status, state.config, axis, position, speed, acceleration, moveType,
                           sequenceId, library.notifier, handOff);
    });
}

int32_t Cancel(Library& library, uint32_t axis, int32_t cancelOption) {
    return CommandPathExport(library, "zelCmdCancelMove", AxisSubject(axis), [&](ExchangeHandOff& handOff) {
        const ResultCode result =
            CancelMove(library.state.link, library.state.status, axis, cancelOption, library.notifier, handOff);
        if (result == RESULT_OK) NoteCancel(library.watch, axis);
        return result;
    });
}

int32_t Home(Library& library, uint32_t axis, double position, double speed, double acceleration, int32_t reverse) {
    return CommandPathExport(library, "zelCmdExecuteHoming", AxisSubject(axis), [&](ExchangeHandOff& handOff) {
        ControllerState& state = library.state;
        return ExecuteHoming(state.link, state.status, state.config, axis, position, speed, acceleration, reverse,
                             library.notifier, handOff);
    });
}

int32_t Dac(Library& library, int32_t unused, double voltage) {
    return CommandPathExport(library, "zelCmdSetDACOutput", [&](ExchangeHandOff& handOff) {
        return SetDACOutput(library.state.link, unused, voltage, library.notifier, handOff);
    });
}

int32_t DigitalOutput(Library& library, uint32_t port, uint32_t bit, int32_t state) {
    return ExchangePathExport(library, "zelCmdSetDigitalOutput", CallSubject{-1, static_cast<int32_t>(port)},
                              [&] { return SetDigitalOutput(library.state.link, port, bit, state); });
}

int32_t ClearPosition(Library& library, int32_t axis) {
    return CommandPathExport(library, "zelCmdClearAxisPosition", CallSubject{axis, -1}, [&](ExchangeHandOff&) {
        return ClearAxisPosition(library.state.link, library.state.status, axis, library.notifier);
    });
}

int32_t ClearEncoder(Library& library, int32_t channel) {
    return CommandPathExport(library, "zelCmdClearEncoderCounts", CallSubject{-1, channel}, [&](ExchangeHandOff&) {
        return ClearEncoderCounts(library.state.link, channel, library.notifier);
    });
}

}  // namespace

extern "C" {

TRELK_API int32_t TRELK_CALL zelCmdArm(int32_t armParameter) { return Arm(TheLibrary(), armParameter); }
// InContext holds the context's shared_ptr until Arm has returned, so both locks, which are
// members of the Library, are released before it can be destroyed. An exception inside Arm is
// reported as zelCmdArm to the context's own notifier, a refused handle as zelxCmdArm to the
// default one.
TRELK_API int32_t TRELK_CALL zelxCmdArm(TRELKContext* context, int32_t armParameter) {
    return InContext(context, "zelxCmdArm", [&](Library& library) { return Arm(library, armParameter); });
}

TRELK_API int32_t TRELK_CALL zelCmdDisarm(void) { return Disarm(TheLibrary()); }
TRELK_API int32_t TRELK_CALL zelxCmdDisarm(TRELKContext* context) {
    return InContext(context, "zelxCmdDisarm", [&](Library& library) { return Disarm(library); });
}

TRELK_API int32_t TRELK_CALL zelCmdExecuteMove(uint32_t axis, double position, double speed, double acceleration,
                                               int32_t moveType, int32_t sequenceId) {
    return Move(TheLibrary(), axis, position, speed, acceleration, moveType, sequenceId);
}
TRELK_API int32_t TRELK_CALL zelxCmdExecuteMove(TRELKContext* context, uint32_t axis, double position, double speed,
                                                double acceleration, int32_t moveType, int32_t sequenceId) {
    return InContext(context, "zelxCmdExecuteMove", [&](Library& library) {
        return Move(library, axis, position, speed, acceleration, moveType, sequenceId);
    });
}

TRELK_API int32_t TRELK_CALL zelCmdCancelMove(uint32_t axis, int32_t cancelOption) {
    return Cancel(TheLibrary(), axis, cancelOption);
}
TRELK_API int32_t TRELK_CALL zelxCmdCancelMove(TRELKContext* context, uint32_t axis, int32_t cancelOption) {
    return InContext(context, "zelxCmdCancelMove",
                     [&](Library& library) { return Cancel(library, axis, cancelOption); });
}

TRELK_API int32_t TRELK_CALL zelCmdExecuteHoming(uint32_t axis, double position, double speed, double acceleration,
                                                 int32_t reverse) {
    return Home(TheLibrary(), axis, position, speed, acceleration, reverse);
}
TRELK_API int32_t TRELK_CALL zelxCmdExecuteHoming(TRELKContext* context, uint32_t axis, double position, double speed,
                                                  double acceleration, int32_t reverse) {
    return InContext(context, "zelxCmdExecuteHoming",
                     [&](Library& library) { return Home(library, axis, position, speed, acceleration, reverse); });
}

TRELK_API int32_t TRELK_CALL zelCmdSetDACOutput(int32_t unused, double voltage) {
    return Dac(TheLibrary(), unused, voltage);
}
TRELK_API int32_t TRELK_CALL zelxCmdSetDACOutput(TRELKContext* context, int32_t unused, double voltage) {
    return InContext(context, "zelxCmdSetDACOutput", [&](Library& library) { return Dac(library, unused, voltage); });
}

TRELK_API int32_t TRELK_CALL zelCmdSetDigitalOutput(uint32_t port, uint32_t bit, int32_t state) {
    return DigitalOutput(TheLibrary(), port, bit, state);
}
TRELK_API int32_t TRELK_CALL zelxCmdSetDigitalOutput(TRELKContext* context, uint32_t port, uint32_t bit,
                                                     int32_t state) {
    // Each context has its own locks, so setting an output here does not wait for an exchange
    // running on another context.
    return InContext(context, "zelxCmdSetDigitalOutput",
                     [&](Library& library) { return DigitalOutput(library, port, bit, state); });
}

TRELK_API int32_t TRELK_CALL zelCmdClearAxisPosition(int32_t axis) { return ClearPosition(TheLibrary(), axis); }
TRELK_API int32_t TRELK_CALL zelxCmdClearAxisPosition(TRELKContext* context, int32_t axis) {
    return InContext(context, "zelxCmdClearAxisPosition",
                     [&](Library& library) { return ClearPosition(library, axis); });
}

TRELK_API int32_t TRELK_CALL zelCmdClearEncoderCounts(int32_t channel) { return ClearEncoder(TheLibrary(), channel); }
TRELK_API int32_t TRELK_CALL zelxCmdClearEncoderCounts(TRELKContext* context, int32_t channel) {
    return InContext(context, "zelxCmdClearEncoderCounts",
                     [&](Library& library) { return ClearEncoder(library, channel); });
}

}  // extern "C"
