#pragma once
// Keeps the first result code other than RESULT_OK of a series of status reads.
#include <cstdint>

#include "TRELKMotionControlAPI.h"

namespace trelkctl {

class FirstFailure {
public:
    void operator()(std::int32_t result) {
        if (first_ == RESULT_OK) first_ = result;
    }
    std::int32_t result() const { return first_; }

private:
    std::int32_t first_ = RESULT_OK;
};

}  // namespace trelkctl
