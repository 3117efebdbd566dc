#pragma once
// Names shown in the library's texts.

namespace trelk {

inline constexpr const char* PRODUCT_NAME = "TRELK";
inline constexpr const char* API_VERSION = "1.01";

}  // namespace trelk
