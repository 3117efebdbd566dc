#pragma once
// The known name a mistyped one was most likely meant to be, for "did you mean ...?".
#include <string>
#include <vector>

namespace trelkctl {

// The candidate closest to text (letters compared ignoring case; a swap of two
// neighbours counts as one edit), when it is close enough to be a plausible slip;
// "" otherwise, and "" for text that is itself a candidate.
std::string NearestName(const std::string& text, const std::vector<std::string>& candidates);

}  // namespace trelkctl
