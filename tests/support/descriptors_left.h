#pragma once
// A process with exactly so many descriptors left (POSIX): the limit lowered to
// the highest open descriptor plus the number left, every free number below it
// taken by copies, and all of it given back when the object goes.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace trelk::test {

class DescriptorsLeft {
public:
    explicit DescriptorsLeft(int left) {
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int copy = dup(0); copy >= 0; copy = dup(0)) taken_.push_back(copy);
        lowered.rlim_cur += static_cast<rlim_t>(left);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorsLeft() {
        for (const int copy : taken_) close(copy);
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorsLeft(const DescriptorsLeft&) = delete;
    DescriptorsLeft& operator=(const DescriptorsLeft&) = delete;

private:
    rlimit saved_{};
    std::vector<int> taken_;
};

}  // namespace trelk::test
