#pragma once
#include <cstddef>
#include <cstdint>

#include "base/library.h"
#include "base/result_codes.h"

namespace trelk {

inline constexpr int ARM_TRIES = 100;
inline constexpr unsigned ARM_PAUSE_MS = 50;
inline constexpr std::size_t ARM_DATAGRAM_LENGTH = 20;

// Arms (arm = true) or disarms the drives with one acknowledged 0xD014 datagram,
// built in datagram. An arm is not sent while the committed status already shows armed.
ResultCode SendArmRequest(const LinkRecord& link, StatusRecord& status, ArmDatagram& datagram, bool arm,
                          std::int32_t armParameter);

}  // namespace trelk
