// Exports that read the committed status; none of them talks to the controller.
#include "TRELKMotionControlAPI.h"
#include "api/export_guard.h"
#include "commands/status_queries.h"

using namespace trelk;

#define TRELK_STATUS_EXPORT(name, pointer, call)                                     \
    return ExchangePathExport(#name, [&]() -> int32_t {                              \
        if (!(pointer)) return RejectNullPointer(#name, #pointer);                   \
        return call;                                                                 \
    })

extern "C" {

TRELK_API int32_t TRELK_CALL zelStatusIsOnline(uint8_t* value) {
    TRELK_STATUS_EXPORT(zelStatusIsOnline, value, IsOnline(State(), value));
}
TRELK_API int32_t TRELK_CALL zelStatusIsArmed(uint8_t* value) {
    TRELK_STATUS_EXPORT(zelStatusIsArmed, value, IsArmed(State(), value));
}
TRELK_API int32_t TRELK_CALL zelStatusGetSerial(char* text) {
    TRELK_STATUS_EXPORT(zelStatusGetSerial, text, GetSerial(State(), text));
}
TRELK_API int32_t TRELK_CALL zelStatusGetFollowError(uint32_t axis, double* value) {
    TRELK_STATUS_EXPORT(zelStatusGetFollowError, value, GetFollowError(State(), axis, value));
}
TRELK_API int32_t TRELK_CALL zelStatusGetFollowErrorBits(int32_t* value) {
    TRELK_STATUS_EXPORT(zelStatusGetFollowErrorBits, value, GetFollowErrorBits(State(), value));
}
TRELK_API int32_t TRELK_CALL zelStatusIsHomeFound(uint32_t axis, uint8_t* value) {
    TRELK_STATUS_EXPORT(zelStatusIsHomeFound, value, IsHomeFound(State(), axis, value));
}
TRELK_API int32_t TRELK_CALL zelStatusIsMoving(uint32_t axis, uint8_t* value) {
    TRELK_STATUS_EXPORT(zelStatusIsMoving, value, IsMoving(State(), axis, value));
}
TRELK_API int32_t TRELK_CALL zelStatusGetAxisPosition(uint32_t axis, double* value) {
    TRELK_STATUS_EXPORT(zelStatusGetAxisPosition, value, GetAxisPosition(State(), axis, value));
}
TRELK_API int32_t TRELK_CALL zelStatusIsMotionDone(int32_t axis, int32_t sequenceId, uint8_t* value) {
    TRELK_STATUS_EXPORT(zelStatusIsMotionDone, value, IsMotionDone(State(), axis, sequenceId, value));
}
TRELK_API int32_t TRELK_CALL zelStatusGetMotionSequenceID(uint32_t axis, int32_t* value) {
    TRELK_STATUS_EXPORT(zelStatusGetMotionSequenceID, value, GetMotionSequenceID(State(), axis, value));
}
TRELK_API int32_t TRELK_CALL zelStatusGetEncoderCounts(uint32_t channel, int32_t* value) {
    TRELK_STATUS_EXPORT(zelStatusGetEncoderCounts, value, GetEncoderCounts(State(), channel, value));
}
TRELK_API int32_t TRELK_CALL zelStatusGetDigitalInput(uint32_t port, uint32_t bit, uint8_t* value) {
    TRELK_STATUS_EXPORT(zelStatusGetDigitalInput, value, GetDigitalInput(State(), port, bit, value));
}
TRELK_API int32_t TRELK_CALL zelStatusGetDigitalOutput(uint32_t port, uint32_t bit, uint8_t* value) {
    TRELK_STATUS_EXPORT(zelStatusGetDigitalOutput, value, GetDigitalOutput(State(), port, bit, value));
}
TRELK_API int32_t TRELK_CALL zelStatusGetLinkStatistics(TRELKLinkStatistics* statistics) {
    TRELK_STATUS_EXPORT(zelStatusGetLinkStatistics, statistics, GetLinkStatistics(State(), statistics));
}

}  // extern "C"
