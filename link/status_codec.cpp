#include "link/status_codec.h"

#include <cstddef>

#include "link/reply_check.h"

namespace trelk {

namespace {
constexpr std::uint16_t ALL_ONES = 0xFFFF;
}  // namespace

void EncodeStatusRequest(wire::Bytes request, std::uint32_t digitalOutputMask) {
    WritePacketHeader(request, CODE_DATA_EXCHANGE);
    wire::StoreU32(request, offsetof(StatusRequest, digitalOutputMask), digitalOutputMask);
    wire::StoreU32(request, offsetof(StatusRequest, zero0), 0);
    for (std::size_t i = 0; i < std::size(StatusRequest{}.allOnes); ++i)
        wire::StoreU16(request, offsetof(StatusRequest, allOnes) + 2 * i, ALL_ONES);
    wire::StoreU32(request, offsetof(StatusRequest, zero1), 0);
}

StatusImage DecodeStatusImage(wire::ConstBytes reply) {
    StatusImage image;
#define TRELK_GET(field) wire::Get(reply, offsetof(StatusImage, field), image.field)
    TRELK_GET(header);
    TRELK_GET(replyCode);
    TRELK_GET(armed);
    TRELK_GET(span10);
    TRELK_GET(sequenceId);
    TRELK_GET(span44);
    TRELK_GET(position);
    TRELK_GET(span108);
    TRELK_GET(encoderCount);
    TRELK_GET(followError);
    TRELK_GET(span248);
    TRELK_GET(digitalInputsLow);
    TRELK_GET(digitalInputsHigh);
    TRELK_GET(digitalOutputs);
    TRELK_GET(span304);
    TRELK_GET(sessionId);
    TRELK_GET(vectorLevel);
    TRELK_GET(bufferSize);
    TRELK_GET(span320);
    TRELK_GET(statusFlags);
    TRELK_GET(faultFlags);
    TRELK_GET(span332);
    TRELK_GET(homeFlags);
    TRELK_GET(span338);
#undef TRELK_GET
    return image;
}

}  // namespace trelk
