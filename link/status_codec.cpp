/*
 * Expands one field list per direction over a local struct, so the layout lives in the lists
 * alone. The locals are named value and bytes because the field macros work on those names;
 * renaming either breaks the expansion.
 */
#include "link/status_codec.h"

#include <cstddef>

#include "link/reply_check.h"

namespace trelk {

namespace {
constexpr std::uint16_t ALL_ONES = 0xFFFF;
}  // namespace

void EncodeStatusRequest(wire::Bytes bytes, std::uint32_t digitalOutputMask) {
    StatusRequest value{};
    value.magic = PACKET_MAGIC;
    value.code = CODE_DATA_EXCHANGE;
    value.digitalOutputMask = digitalOutputMask;
    for (std::uint16_t& word : value.allOnes) word = ALL_ONES;
    TRELK_STATUS_REQUEST_FIELDS(TRELK_WIRE_PUT, StatusRequest)
}

StatusImage DecodeStatusImage(wire::ConstBytes reply) {
    StatusImage value{};
    const wire::ConstBytes bytes = reply;
    TRELK_STATUS_IMAGE_FIELDS(TRELK_WIRE_GET, StatusImage)
    return value;
}

}  // namespace trelk
