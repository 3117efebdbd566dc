// One datagram received during a search, judged as the search judges it. The input
// is the serial filter (4 bytes, little-endian), the adapter's address, its netmask
// and the datagram's source (4 bytes each, network order as they lie), then the
// datagram; one longer than a device-information reply is not received, as the
// platform's receive refuses it.
// Besides crashes: an accepted controller is one the filter picks, on the adapter's
// network, with firmware and FPGA that may run together.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "base/wire.h"
#include "link/discovery.h"
#include "link/serial_filter.h"
#include "tests/support/default_context.h"

namespace {
constexpr std::size_t PREFIX = 16;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelAPIInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelk;
    if (size < PREFIX) return 0;
    const wire::ConstBytes prefix(data, PREFIX);
    const std::uint32_t filter = wire::LoadU32(prefix, 0);
    platform::AdapterAddress adapter{};
    std::uint32_t source = 0;
    std::memcpy(&adapter.address, data + 4, sizeof adapter.address);
    std::memcpy(&adapter.netmask, data + 8, sizeof adapter.netmask);
    std::memcpy(&source, data + 12, sizeof source);

    std::uint8_t reply[DEVICE_INFO_LENGTH] = {};
    const std::size_t received = size - PREFIX;
    const std::size_t length = received <= sizeof reply ? received : 0;
    if (length > 0) std::memcpy(reply, data + PREFIX, length);
    const std::uint32_t serial = wire::LoadU32(reply, INFO_SERIAL);

    LinkRecord& link = State().link;
    link = LinkRecord{};
    const DeviceInfoVerdict verdict = JudgeDeviceInfo(link, adapter, filter, reply, length, source);
    if (verdict == INFO_ACCEPTED) {
        const std::uint32_t controller = link.controllerNetworkAddress;
        const std::uint32_t masked = MaskedSerial(serial, filter);
        if (source != controller || wire::LoadU32(reply, INFO_SERIAL) != masked) __builtin_trap();
        if (filter != 0 && masked != filter) __builtin_trap();
        if ((adapter.netmask & adapter.address) != (adapter.netmask & controller)) __builtin_trap();
        if (link.firmwareVersion >= FIRST_FIRMWARE_NEEDING_NEW_FPGA &&
            wire::LoadU16(reply, INFO_FPGA) == OLD_FPGA_VERSION)
            __builtin_trap();
        if (link.controllerAddress.empty() || link.adapterAddress.empty()) __builtin_trap();
    }
    return 0;
}
