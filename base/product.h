#pragma once
// Names shown in the library's texts.
#include <cstring>

namespace trelk {

inline constexpr const char* PRODUCT_NAME = "TRELK";
inline constexpr const char* API_VERSION = "1.01";

// The version and its terminating zero: version needs room for 5 bytes.
inline void WriteVersion(char* version) { std::memcpy(version, API_VERSION, std::strlen(API_VERSION) + 1); }

}  // namespace trelk
