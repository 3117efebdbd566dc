#include "config/config_codec.h"

#include <cstddef>

namespace trelk {

#define TRELK_PUT(type, field) wire::Put(out, offsetof(type, field), record.field)

void EncodeAxisConfig(const AxisConfig& record, wire::Bytes out) {
    TRELK_PUT(AxisConfig, ControlInputSource);
    TRELK_PUT(AxisConfig, ControlInputIndex);
    TRELK_PUT(AxisConfig, ControlInputGain);
    TRELK_PUT(AxisConfig, FeedbackSource);
    TRELK_PUT(AxisConfig, FeedbackIndex);
    TRELK_PUT(AxisConfig, FeedbackGain);
    TRELK_PUT(AxisConfig, ControlOutputType);
    TRELK_PUT(AxisConfig, ControlOutputIndex);
    TRELK_PUT(AxisConfig, reserved0);
    TRELK_PUT(AxisConfig, SensorLo);
    TRELK_PUT(AxisConfig, SensorHi);
    TRELK_PUT(AxisConfig, HomeSensorInput);
    TRELK_PUT(AxisConfig, BackLashCounts);
    TRELK_PUT(AxisConfig, BackLashSpeed);
    TRELK_PUT(AxisConfig, CountsPerUnit);
    TRELK_PUT(AxisConfig, MaxAcceleration);
    TRELK_PUT(AxisConfig, MaxAccelerationScaled);
    TRELK_PUT(AxisConfig, MaxVelocity);
    TRELK_PUT(AxisConfig, SoftLimitHi);
    TRELK_PUT(AxisConfig, SoftLimitLo);
    TRELK_PUT(AxisConfig, reserved1);
    TRELK_PUT(AxisConfig, MaxError_F);
}

void EncodePidConfig(const PidConfig& record, wire::Bytes out) {
    TRELK_PUT(PidConfig, P);
    TRELK_PUT(PidConfig, I);
    TRELK_PUT(PidConfig, D);
    TRELK_PUT(PidConfig, Deadband);
    TRELK_PUT(PidConfig, MaxError_I);
    TRELK_PUT(PidConfig, Offset);
    TRELK_PUT(PidConfig, VelFeedForward);
    TRELK_PUT(PidConfig, LowPassFilter);
    TRELK_PUT(PidConfig, reserved);
    TRELK_PUT(PidConfig, MaxError_F);
}

void EncodeIoConfig(const IoConfig& record, wire::Bytes out) {
    TRELK_PUT(IoConfig, magic);
    TRELK_PUT(IoConfig, code);
    TRELK_PUT(IoConfig, EncoderPolarity);
    TRELK_PUT(IoConfig, SensorDebounce);
    TRELK_PUT(IoConfig, EStopInput);
    TRELK_PUT(IoConfig, AuxWords);
    TRELK_PUT(IoConfig, EncoderDebounce);
    TRELK_PUT(IoConfig, AnalogSpindleScale);
    TRELK_PUT(IoConfig, AuxFloats);
    TRELK_PUT(IoConfig, reserved);
}

#undef TRELK_PUT

}  // namespace trelk
