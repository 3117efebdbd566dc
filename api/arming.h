#pragma once
// The arm request with the records and the datagram it works on.
#include <cstdint>

#include "base/library.h"
#include "commands/arm.h"

namespace trelk {

inline ResultCode SendArmRequest(Library& library, bool arm, std::int32_t armParameter) {
    return SendArmRequest(library.state.link, library.state.status, library.armDatagram, arm, armParameter);
}

}  // namespace trelk
