#pragma once
// The configuration records on the wire, field by field at their pinned offsets.
#include "base/machine_configuration.h"
#include "base/wire.h"

namespace trelk {

// Each writes its record's full image (AXIS_CONFIG_LENGTH, PID_CONFIG_LENGTH,
// IO_CONFIG_LENGTH bytes) at the start of out.
void EncodeAxisConfig(const AxisConfig& record, wire::Bytes out);
void EncodePidConfig(const PidConfig& record, wire::Bytes out);
void EncodeIoConfig(const IoConfig& record, wire::Bytes out);

}  // namespace trelk
