#pragma once
// The baseline of an acknowledged command: the same datagram sent from a plain
// blocking socket and its answer taken by one blocking receive, with nothing of
// the library or its socket layer in between.
#include <cstddef>
#include <cstdint>

namespace trelk::bench {

class RawRoundTrip {
public:
    explicit RawRoundTrip(std::uint16_t controllerPort);  // the controller on 127.0.0.1
    ~RawRoundTrip();
    RawRoundTrip(const RawRoundTrip&) = delete;
    RawRoundTrip& operator=(const RawRoundTrip&) = delete;

    bool IsOpen() const { return open_; }
    // Microseconds from the send to the answer's arrival; negative when no answer came within a second.
    double Once(const std::uint8_t* datagram, std::size_t length);

private:
    std::uintptr_t socket_ = 0;
    bool open_ = false;
    std::uint16_t port_;
};

}  // namespace trelk::bench
