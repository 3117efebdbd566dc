#pragma once
// The findings of one check in line order, kept to the first few of them: a file
// of millions of stray elements is checked in linear time and memory, and the
// rest are counted.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

#include "tools/trelkctl/config_check.h"

namespace trelkctl {

class FindingList {
public:
    explicit FindingList(std::size_t keep) : keep_(keep) {}

    // Whether a finding at line could still be among the first ones; one that
    // cannot is only counted (Skip), without its text being made.
    bool Wanted(int line) const { return line < threshold_; }

    void Skip() { ++count_; }

    void Add(ConfigFinding finding) {
        ++count_;
        if (!Wanted(finding.line)) return;
        kept_.push_back(std::move(finding));
        // Trimmed once it holds twice the kept number: amortised linear.
        if (kept_.size() >= 2 * keep_ + 1) Trim();
    }

    std::size_t Count() const { return count_; }

    // The first ones in line order (findings without a line first), the rest dropped.
    std::vector<ConfigFinding> Take() {
        Trim();
        return std::move(kept_);
    }

private:
    void Trim() {
        std::stable_sort(kept_.begin(), kept_.end(),
                         [](const ConfigFinding& a, const ConfigFinding& b) { return a.line < b.line; });
        if (kept_.size() > keep_) {
            kept_.resize(keep_);
            // A later finding on the last kept line sorts after it: not wanted either.
            threshold_ = keep_ == 0 ? INT_MIN : kept_.back().line;
        }
    }

    std::size_t keep_;
    std::size_t count_ = 0;
    int threshold_ = INT_MAX;
    std::vector<ConfigFinding> kept_;
};

}  // namespace trelkctl
