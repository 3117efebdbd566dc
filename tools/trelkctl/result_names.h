#pragma once
#include <cstdint>
#include <string>

namespace trelkctl {

// "RESULT_OFFLINE (1)"
std::string ResultName(std::int32_t code);

}  // namespace trelkctl
