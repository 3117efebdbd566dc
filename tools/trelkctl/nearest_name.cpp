/*
 * Suggests a name by measuring the edit distance from the text to every candidate, keeping the
 * smallest and then rejecting it if it is still too far away. Case is ignored only in the
 * distance: "STATUS" is no exact match for "status", but it is 0 edits away and so is suggested.
 */
#include "tools/trelkctl/nearest_name.h"

#include <algorithm>
#include <cctype>

namespace trelkctl {

namespace {

char Folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits (insert, delete, replace, swap of neighbours) that turn a into b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    // d[i][j] is the distance between the first i letters of a and the first j of b. The first
    // column is all deletions, the first row all insertions.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of neighbours continues from two letters back in both names, so "stauts" to
            // "status" costs 1 instead of two replacements.
            if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) && Folded(a[i - 2]) == Folded(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

}  // namespace

std::string NearestName(const std::string& text, const std::vector<std::string>& candidates) {
    if (std::find(candidates.begin(), candidates.end(), text) != candidates.end()) return "";
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = EditDistance(text, candidate);
        // Strictly smaller, so the earlier candidate wins a tie.
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // A third of the longer name, at least two edits: "stauts" is status, "fly" is nothing.
    const std::size_t longer = std::max(text.size(), best.size());
    // Names of up to 8 letters allow 2 edits, one of 12 allows 4.
    const std::size_t allowed = std::max<std::size_t>(2, longer / 3);
    // The last test rejects short text whose every letter would have to change: 2 edits on "ab"
    // are within the allowance but leave nothing in common. It also rejects empty text.
    if (best.empty() || bestDistance > allowed || bestDistance >= text.size()) return "";
    return best;
}

}  // namespace trelkctl
