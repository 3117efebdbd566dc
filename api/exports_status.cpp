// Exports that read the committed status; none of them talks to the controller.
#include "TRELKMotionControlAPI.h"
#include "api/context_export.h"
#include "api/event_watch.h"
#include "api/export_guard.h"
#include "status/status_queries.h"

using namespace trelk;

namespace {
// One status read on a context: the null check of its out-pointer, then the query.
template <class Query>
int32_t StatusRead(Library& library, const char* name, bool pointerGiven, const char* pointerName, Query&& query) {
    return ExchangePathExport(library, name, [&]() -> int32_t {
        if (!pointerGiven) return RejectNullPointer(library.notifier, name, pointerName);
        return query(library.state);
    });
}
}  // namespace

#define TRELK_LIST(...) __VA_ARGS__

// The export on the default context and its twin on the caller's, with the same
// parameters after the context; call reads `state`.
#define TRELK_STATUS_EXPORTS(name, twin, parameters, arguments, pointer, call)                               \
    static int32_t name##_On(Library& library, TRELK_LIST parameters) {                                      \
        return StatusRead(library, #name, (pointer) != nullptr, #pointer,                                    \
                          [&]([[maybe_unused]] ControllerState& state) -> int32_t { return call; });                        \
    }                                                                                                        \
    extern "C" TRELK_API int32_t TRELK_CALL name(TRELK_LIST parameters) {                                    \
        return name##_On(TheLibrary(), TRELK_LIST arguments);                                                \
    }                                                                                                        \
    extern "C" TRELK_API int32_t TRELK_CALL twin(TRELKContext* context, TRELK_LIST parameters) {             \
        return InContext(context, #twin, [&](Library& library) { return name##_On(library, TRELK_LIST arguments); }); \
    }

TRELK_STATUS_EXPORTS(zelStatusIsOnline, zelxStatusIsOnline, (uint8_t* value), (value), value, IsOnline(state, value))
TRELK_STATUS_EXPORTS(zelStatusIsArmed, zelxStatusIsArmed, (uint8_t* value), (value), value, IsArmed(state, value))
TRELK_STATUS_EXPORTS(zelStatusGetSerial, zelxStatusGetSerial, (char* text), (text), text, GetSerial(state, text))
TRELK_STATUS_EXPORTS(zelStatusGetFollowError, zelxStatusGetFollowError, (uint32_t axis, double* value),
                     (axis, value), value, GetFollowError(state, axis, value))
TRELK_STATUS_EXPORTS(zelStatusGetFollowErrorBits, zelxStatusGetFollowErrorBits, (int32_t* value), (value), value,
                     GetFollowErrorBits(state, value))
TRELK_STATUS_EXPORTS(zelStatusIsHomeFound, zelxStatusIsHomeFound, (uint32_t axis, uint8_t* value), (axis, value),
                     value, IsHomeFound(state, axis, value))
TRELK_STATUS_EXPORTS(zelStatusIsMoving, zelxStatusIsMoving, (uint32_t axis, uint8_t* value), (axis, value), value,
                     IsMoving(state, axis, value))
TRELK_STATUS_EXPORTS(zelStatusGetAxisPosition, zelxStatusGetAxisPosition, (uint32_t axis, double* value),
                     (axis, value), value, GetAxisPosition(state, axis, value))
TRELK_STATUS_EXPORTS(zelStatusIsMotionDone, zelxStatusIsMotionDone, (int32_t axis, int32_t sequenceId, uint8_t* value),
                     (axis, sequenceId, value), value, IsMotionDone(state, axis, sequenceId, value))
TRELK_STATUS_EXPORTS(zelStatusGetMotionSequenceID, zelxStatusGetMotionSequenceID, (uint32_t axis, int32_t* value),
                     (axis, value), value, GetMotionSequenceID(state, axis, value))
TRELK_STATUS_EXPORTS(zelStatusGetEncoderCounts, zelxStatusGetEncoderCounts, (uint32_t channel, int32_t* value),
                     (channel, value), value, GetEncoderCounts(state, channel, value))
TRELK_STATUS_EXPORTS(zelStatusGetDigitalInput, zelxStatusGetDigitalInput,
                     (uint32_t port, uint32_t bit, uint8_t* value), (port, bit, value), value,
                     GetDigitalInput(state, port, bit, value))
TRELK_STATUS_EXPORTS(zelStatusGetDigitalOutput, zelxStatusGetDigitalOutput,
                     (uint32_t port, uint32_t bit, uint8_t* value), (port, bit, value), value,
                     GetDigitalOutput(state, port, bit, value))
TRELK_STATUS_EXPORTS(zelStatusGetLinkStatistics, zelxStatusGetLinkStatistics, (TRELKLinkStatistics* statistics),
                     (statistics), statistics, ReadLinkStatistics(library, statistics))

#undef TRELK_STATUS_EXPORTS
#undef TRELK_LIST
