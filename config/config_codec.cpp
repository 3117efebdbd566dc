#include "config/config_codec.h"

namespace trelk {

// Each record's codec is its field list (base/machine_configuration.h) read out.
void EncodeAxisConfig(const AxisConfig& value, wire::Bytes bytes) {
    TRELK_AXIS_CONFIG_FIELDS(TRELK_WIRE_PUT, AxisConfig)
}

void EncodePidConfig(const PidConfig& value, wire::Bytes bytes) {
    TRELK_PID_CONFIG_FIELDS(TRELK_WIRE_PUT, PidConfig)
}

void EncodeIoConfig(const IoConfig& value, wire::Bytes bytes) {
    TRELK_IO_CONFIG_FIELDS(TRELK_WIRE_PUT, IoConfig)
}

}  // namespace trelk
