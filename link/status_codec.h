#pragma once
// The status request and the status reply on the wire, field by field.
#include <cstdint>

#include "base/status_image.h"
#include "base/wire.h"

namespace trelk {

// Writes the whole request (STATUS_REQUEST_LENGTH bytes) from its field list: the
// spans no field fills go out as zeros.
void EncodeStatusRequest(wire::Bytes bytes, std::uint32_t digitalOutputMask);

// The first STATUS_IMAGE_LENGTH bytes of a reply; the spans no field names are
// kept as bytes.
StatusImage DecodeStatusImage(wire::ConstBytes reply);

}  // namespace trelk
