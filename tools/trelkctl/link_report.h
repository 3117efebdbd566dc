#pragma once
// The link's health as zelStatusGetLinkStatistics reports it, and its two printed
// forms: the block of `stats` and the one line a watch adds per interval.
#include <cstdint>
#include <string>

#include "TRELKMotionControlAPI.h"

namespace trelkctl {

// Reads the statistics; the library's result code.
std::int32_t ReadLinkStatistics(TRELKLinkStatistics& statistics);

std::string FormatLinkStatistics(const TRELKLinkStatistics& statistics);

// "link  sent 1234  taken 1233  passed over 0  refused 0  unanswered 0  round trip 0.12/0.25/0.90 ms ..."
std::string FormatLinkLine(const TRELKLinkStatistics& statistics);

}  // namespace trelkctl
