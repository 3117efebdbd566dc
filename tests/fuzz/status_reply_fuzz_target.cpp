// One datagram on the cyclic endpoint, taken in as the data exchange takes it: the
// reply check, the decode, the disarm report against the committed status, the
// commit, then every status query on the result. The input is the committed
// status (its 404 bytes, zero-filled when shorter) followed by the datagram.
// Besides crashes: a datagram is committed only when it is a whole status reply of
// the session from the controller, and the queries report what was committed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "base/wire.h"
#include "link/disarm_report.h"
#include "link/reply_check.h"
#include "link/status_codec.h"
#include "tests/support/default_context.h"

namespace {

constexpr std::uint32_t CONTROLLER = 0x0A00000Au;  // any address: only equality is judged
constexpr std::uint32_t AXES = trelk::AXIS_COUNT;

void QueryEverything(const trelk::StatusImage& committed) {
    std::uint8_t flag = 0;
    double number = 0;
    std::int32_t integer = 0;
    char serial[32];
    if (zelStatusIsOnline(&flag) != RESULT_OK || flag != 1) __builtin_trap();
    if (zelStatusIsArmed(&flag) != RESULT_OK || flag != (committed.armed != 0 ? 1 : 0)) __builtin_trap();
    zelStatusGetSerial(serial);
    zelStatusGetFollowErrorBits(&integer);
    for (std::uint32_t axis = 0; axis <= AXES; ++axis) {
        const bool known = axis < AXES;
        if ((zelStatusGetAxisPosition(axis, &number) == RESULT_OK) != known) __builtin_trap();
        zelStatusGetFollowError(axis, &number);
        zelStatusIsHomeFound(axis, &flag);
        zelStatusIsMoving(axis, &flag);
        zelStatusIsMotionDone(static_cast<std::int32_t>(axis), committed.sequenceId[axis % AXES], &flag);
        if (zelStatusGetMotionSequenceID(axis, &integer) == RESULT_OK && known &&
            integer != committed.sequenceId[axis]) {
            __builtin_trap();
        }
    }
    zelStatusIsMotionDone(-1, 0, &flag);
    for (std::uint32_t channel = 0; channel <= 16; ++channel) zelStatusGetEncoderCounts(channel, &integer);
    for (const std::uint32_t port : {0u, 1u, 10u, 11u, 12u, 13u, 14u, 15u}) {
        for (std::uint32_t bit = 0; bit <= 32; ++bit) {
            zelStatusGetDigitalInput(port, bit, &flag);
            zelStatusGetDigitalOutput(port, bit, &flag);
        }
    }
    TRELKLinkStatistics statistics{};
    statistics.size = sizeof statistics;
    zelStatusGetLinkStatistics(&statistics);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelAPIInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelk;
    std::uint8_t committedBytes[STATUS_IMAGE_LENGTH] = {};
    const std::size_t committedLength = std::min(size, STATUS_IMAGE_LENGTH);
    if (committedLength > 0) std::memcpy(committedBytes, data, committedLength);
    const wire::ConstBytes datagram(data + committedLength, size - committedLength);

    ControllerState& state = State();
    state.link.online = true;
    state.status.image = DecodeStatusImage(committedBytes);
    state.link.sessionId = state.status.image.sessionId;
    // The first word is never examined: it says whether a disarm was asked for.
    state.status.disarmRequested = (committedBytes[0] & 1) != 0;

    const ExpectedReply expected{CODE_STATUS_REPLY, CONTROLLER, STATUS_IMAGE_LENGTH};
    const ReplyReason reason = ExplainReply(datagram, CONTROLLER, expected);
    if (reason == REASON_ACKNOWLEDGED) {
        if (datagram.size() < STATUS_IMAGE_LENGTH) __builtin_trap();
        const StatusImage next = DecodeStatusImage(datagram);
        if (next.sessionId == state.link.sessionId) {
            if (state.status.image.armed != 0 && next.armed == 0) ReportDisarm(state.status, state.status.image, next);
            state.status.image = next;
        }
    }
    QueryEverything(state.status.image);
    return 0;
}
