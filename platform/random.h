#pragma once
#include <cstdint>

namespace trelk::platform {

// A non-zero number from the operating system's random source.
std::uint32_t RandomNonZero();

}  // namespace trelk::platform
