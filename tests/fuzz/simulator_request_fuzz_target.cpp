// Datagrams as the simulated controller receives them, on its command port and on
// its discovery port, carried out one after another by a fresh controller, with the
// lines its trace prints for each. The input is a sequence of records: one byte
// (bit 7: the discovery port, else the command port; bits 0-6: milliseconds since
// the previous datagram), a length (2 bytes, little-endian) and that many bytes.
// Besides crashes: every answer fits the longest datagram a host reads (1200 bytes).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/controller_model.h"
#include "sim/datagram_text.h"
#include "sim/protocol.h"

namespace {
constexpr std::size_t RECORD_HEAD = 3;
constexpr std::size_t LONGEST_ANSWER = 1200;
constexpr std::uint32_t OWN_ADDRESS = 0x0A00000Au;  // the address its discovery reply reports: any
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelk::sim;
    ControllerModel model(Identity{}, OWN_ADDRESS);
    Clock::time_point now{};
    std::size_t at = 0;
    while (size - at >= RECORD_HEAD) {
        const bool discovery = (data[at] & 0x80) != 0;
        now += std::chrono::milliseconds(data[at] & 0x7F);
        std::size_t length = static_cast<std::size_t>(data[at + 1]) | (static_cast<std::size_t>(data[at + 2]) << 8);
        at += RECORD_HEAD;
        if (length > size - at) length = size - at;
        Datagram datagram;
        datagram.bytes.assign(data + at, data + at + length);
        datagram.localPort = discovery ? protocol::DISCOVERY_PORT : protocol::COMMAND_PORT;
        datagram.time = now;
        at += length;

        ControllerModel::Outcome outcome = model.Handle(datagram.bytes, datagram.localPort, now);
        datagram.understood = outcome.understood;
        if (outcome.answer && outcome.answer->size() > LONGEST_ANSWER) __builtin_trap();
        DescribeCommand(datagram);
        DescribeAnswer(datagram, outcome.answer ? &*outcome.answer : nullptr);
        model.AdvanceTo(now);
        model.StatusImage();
    }
    return 0;
}
