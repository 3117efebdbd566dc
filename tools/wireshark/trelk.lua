-- Wireshark dissector for the TRELK motion controller protocol (UDP).
--
-- The controller listens on 62083 for everything but discovery and on 62095 for
-- the discovery broadcast, and answers each datagram from 62083 to the address
-- and port it came from; so a datagram to 62083 or 62095 is the host's, one from
-- 62083 the controller's. Every field is little-endian except the controller's
-- IPv4 address in the discovery reply (network order).
--
--   tshark -X lua_script:tools/wireshark/trelk.lua -r capture.pcapng -Y trelk
--   (or copy this file into ~/.local/lib/wireshark/plugins/)

local COMMAND_PORT = 62083
local DISCOVERY_PORT = 62095
local PACKET_MAGIC = 0xAFFCDCB5
local DISCOVERY_MAGIC = 0xAA1234BB
local ACK_FLAG = 0x40000000
local REFUSED_FLAGS = 0x60000000
local AXES = { "X", "Y", "Z", "A", "B", "C", "D", "E" }

local trelk = Proto("trelk", "TRELK Motion Controller Protocol")

-- Command codes; the clear commands add the axis or channel to their base.
local CODE_NAMES = {
    [0x8001] = "Discovery",
    [0xD0D2] = "Session",
    [0xA033] = "Status request",
    [0xD05F] = "Status",
    [0xD014] = "Arm/disarm",
    [0xD032] = "Move",
    [0xD096] = "Cancel",
    [0xD0A0] = "Cancel (alternative stop)",
    [0xD0AA] = "Homing",
    [0xA09B] = "Home in place",
    [0xA06E] = "DAC output",
    [0xD027] = "Axis configuration",
    [0xD02A] = "Servo filter configuration",
    [0xA098] = "I/O configuration",
}
for axis = 0, 7 do CODE_NAMES[0xA078 + axis] = "Clear axis position " .. AXES[axis + 1] end
for channel = 0, 15 do CODE_NAMES[0xA082 + channel] = "Clear encoder counts " .. channel end

local MOVE_TYPES = { [4] = "absolute", [2] = "relative" }
local ARM_STATES = { [1] = "arm", [0] = "disarm" }

local f = {}
local function field(key, constructor, ...) f[key] = constructor("trelk." .. key, ...) end

-- Framing
field("kind", ProtoField.string, "Message")
field("magic", ProtoField.uint32, "Magic", base.HEX)
field("code", ProtoField.uint32, "Code", base.HEX)
field("command", ProtoField.uint32, "Command", base.HEX, CODE_NAMES)
field("acknowledged", ProtoField.bool, "Acknowledged")
field("refused", ProtoField.bool, "Refused")
field("error_code", ProtoField.uint32, "Error code", base.DEC)
-- Discovery
field("discovery.reserved", ProtoField.uint32, "Reserved", base.HEX)
field("device.address", ProtoField.ipv4, "Controller address")
field("device.firmware", ProtoField.uint16, "Firmware version", base.HEX)
field("device.board", ProtoField.uint16, "Board", base.HEX)
field("device.serial", ProtoField.uint32, "Serial number", base.HEX)
field("device.fpga", ProtoField.uint16, "FPGA version", base.HEX)
-- Session
field("session.id", ProtoField.uint32, "Session id", base.HEX)
field("session.cycle", ProtoField.uint32, "Cycle period [ms]", base.DEC)
-- Status request
field("request.outputs", ProtoField.uint32, "Requested outputs", base.HEX)
-- Status reply
field("status.armed", ProtoField.uint16, "Armed", base.DEC)
field("status.sequence_id", ProtoField.int32, "Sequence id", base.DEC)
field("status.position", ProtoField.int32, "Position [counts]", base.DEC)
field("status.encoder", ProtoField.int32, "Encoder count", base.DEC)
field("status.follow_error", ProtoField.int32, "Following error [counts]", base.DEC)
field("status.inputs_low", ProtoField.uint32, "Inputs, ports 11 and 12", base.HEX)
field("status.inputs_high", ProtoField.uint32, "Inputs, ports 13 and 14", base.HEX)
field("status.outputs", ProtoField.uint32, "Outputs (as applied)", base.HEX)
field("status.session_id", ProtoField.uint32, "Session id", base.HEX)
field("status.vector_level", ProtoField.int32, "Vector level", base.DEC)
field("status.buffer_size", ProtoField.int32, "Buffer size", base.DEC)
field("status.flags", ProtoField.uint32, "Status flags", base.HEX)
field("status.flags.link_timeout", ProtoField.bool, "Controller's link timeout", 32, nil, 0x00000002)
field("status.flags.estop", ProtoField.bool, "E-stop triggered", 32, nil, 0x00000040)
field("status.flags.fifo_overflow", ProtoField.bool, "FIFO overflow", 32, nil, 0x00000080)
field("status.flags.follow_error_limit", ProtoField.uint32, "Following-error limit exceeded (axes)", base.HEX, nil, 0x0000FF00)
field("status.flags.motion", ProtoField.uint32, "Motion in progress (axes)", base.HEX, nil, 0x00FF0000)
field("status.faults", ProtoField.uint32, "Fault flags", base.HEX)
field("status.faults.limit_low", ProtoField.uint32, "Low limit switch (motors)", base.HEX, nil, 0x000000FF)
field("status.faults.limit_high", ProtoField.uint32, "High limit switch (motors)", base.HEX, nil, 0x0000FF00)
field("status.faults.buffer_sequence", ProtoField.bool, "Motion buffer out of sequence", 32, nil, 0x00010000)
field("status.faults.dac_watchdog", ProtoField.bool, "DAC watchdog", 32, nil, 0x00020000)
field("status.home", ProtoField.uint16, "Home flags", base.HEX)
field("status.home.found", ProtoField.uint16, "Home found (axes)", base.HEX, nil, 0xFF00)
field("status.home.switches", ProtoField.uint16, "Home switches", base.HEX, nil, 0x00FF)
-- Arm and disarm
field("arm.state", ProtoField.uint16, "Arm", base.DEC, ARM_STATES)
field("arm.word", ProtoField.uint16, "Arm word", base.DEC)
field("arm.session", ProtoField.uint32, "Session id", base.HEX)
field("arm.parameter", ProtoField.uint16, "Arm parameter", base.HEX)
-- Motion
field("axis", ProtoField.uint32, "Axis", base.DEC)
field("axis_name", ProtoField.string, "Axis name")
field("move.type", ProtoField.uint16, "Move type", base.DEC, MOVE_TYPES)
field("move.position", ProtoField.float, "Position [units]")
field("move.acceleration", ProtoField.float, "Acceleration [units/s^2]")
field("move.speed", ProtoField.float, "Speed [units/s]")
field("move.sequence_id", ProtoField.int32, "Sequence id", base.DEC)
field("home.position", ProtoField.float, "Home position [units]")
field("home.speed", ProtoField.float, "Speed [units/s]")
field("home.acceleration", ProtoField.float, "Acceleration [units/s^2]")
field("home.mode", ProtoField.uint32, "Homing mode", base.DEC)
field("home.mode.search", ProtoField.string, "Search")
field("home.mode.index", ProtoField.bool, "Index pulse", 32, nil, 0x00000400)
field("home.mode.reverse", ProtoField.bool, "Reverse", 32, nil, 0x00000200)
-- Outputs and resets
field("dac.word", ProtoField.uint32, "DAC word", base.DEC)
field("dac.voltage", ProtoField.float, "Voltage [V]")
field("clear.channel", ProtoField.uint32, "Encoder channel", base.DEC)
-- Configuration records
local AXIS_RECORD = {
    { "ControlInputSource", 0, "i32" }, { "ControlInputIndex", 4, "i32" }, { "ControlInputGain", 8, "f32" },
    { "FeedbackSource", 12, "i32" }, { "FeedbackIndex", 16, "i32" }, { "FeedbackGain", 20, "f32" },
    { "ControlOutputType", 24, "i32" }, { "ControlOutputIndex", 28, "i32" }, { "SensorLo", 34, "u16", "switch" },
    { "SensorHi", 36, "u16", "switch" }, { "HomeSensorInput", 38, "u16", "switch" }, { "BackLashCounts", 40, "i32" },
    { "BackLashSpeed", 44, "i32" }, { "CountsPerUnit", 48, "f32" }, { "MaxAcceleration", 52, "f32" },
    { "MaxAccelerationScaled", 56, "f32" }, { "MaxVelocity", 60, "f32" }, { "SoftLimitHi", 64, "i32" },
    { "SoftLimitLo", 68, "i32" }, { "MaxError_F", 76, "i32" },
}
local SERVO_RECORD = {
    { "P", 0, "i32" }, { "I", 4, "i32" }, { "D", 8, "i32" }, { "Deadband", 12, "i32" }, { "MaxError_I", 16, "i32" },
    { "Offset", 20, "i32" }, { "VelFeedForward", 24, "i32" }, { "LowPassFilter", 28, "i32" },
    { "MaxError_F", 72, "i32" },
}
local IO_RECORD = {
    { "SensorDebounce", 72, "u16" }, { "EStopInput", 74, "u16" }, { "AnalogSpindleScale", 124, "f32" },
}
local CONSTRUCTORS = {
    i32 = function(key, name) return ProtoField.int32(key, name, base.DEC) end,
    u16 = function(key, name) return ProtoField.uint16(key, name, base.HEX) end,
    f32 = function(key, name) return ProtoField.float(key, name) end,
}
local function record_fields(prefix, layout)
    for _, entry in ipairs(layout) do
        local key = prefix .. "." .. entry[1]
        f[key] = CONSTRUCTORS[entry[3]]("trelk." .. key, entry[1])
        if entry[4] == "switch" then
            f[key .. ".switch"] = ProtoField.string("trelk." .. key .. ".switch", entry[1] .. " as read")
        end
    end
end

-- A switch word as the controller reads it: bits 0-14 the input, bit 15 active low,
-- 0xFFFF no switch.
local function switch_text(word)
    if word == 0xFFFF then return "none" end
    return string.format("input %d, active %s", word % 0x8000, word >= 0x8000 and "low" or "high")
end
record_fields("axis_config", AXIS_RECORD)
record_fields("servo_config", SERVO_RECORD)
record_fields("io_config", IO_RECORD)
field("io_config.EncoderPolarity", ProtoField.int32, "EncoderPolarity", base.DEC)
field("io_config.EncoderDebounce", ProtoField.uint16, "EncoderDebounce", base.DEC)

local fields = {}
for _, value in pairs(f) do fields[#fields + 1] = value end
trelk.fields = fields

local e_refused = ProtoExpert.new("trelk.refused.expert", "Command refused by the controller",
                                  expert.group.RESPONSE_CODE, expert.severity.WARN)
local e_short = ProtoExpert.new("trelk.short.expert", "Datagram shorter than its layout",
                                expert.group.MALFORMED, expert.severity.ERROR)
trelk.experts = { e_refused, e_short }

-- ---- helpers ------------------------------------------------------------------

local function u32(buffer, offset) return buffer(offset, 4):le_uint() end

-- False (and an expert note) when the datagram cannot hold the layout.
local function long_enough(buffer, tree, length)
    if buffer:len() >= length then return true end
    tree:add_proto_expert_info(e_short, string.format("%d bytes, the layout needs %d", buffer:len(), length))
    return false
end

local function add_record(tree, buffer, base_offset, prefix, layout)
    for _, entry in ipairs(layout) do
        local range = buffer(base_offset + entry[2], entry[3] == "u16" and 2 or 4)
        local item = tree:add_le(f[prefix .. "." .. entry[1]], range)
        if entry[4] == "switch" then
            local text = switch_text(range:le_uint())
            item:append_text(" (" .. text .. ")")
            item:add(f[prefix .. "." .. entry[1] .. ".switch"], range, text)
        end
    end
end

local function add_axis(tree, buffer, offset, width)
    local axis = width == 1 and buffer(offset, 1):uint() or buffer(offset, width):le_uint()
    tree:add_le(f["axis"], buffer(offset, width), axis)
    tree:add(f["axis_name"], buffer(offset, width), AXES[axis + 1] or "?")
    return AXES[axis + 1] or tostring(axis)
end

local function per_axis(tree, buffer, offset, count, key, label)
    local subtree = tree:add(trelk, buffer(offset, count * 4), label)
    for index = 0, count - 1 do
        local name = count == 8 and AXES[index + 1] or tostring(index)
        subtree:add_le(f[key], buffer(offset + index * 4, 4)):prepend_text(name .. ": ")
    end
end

-- ---- host to controller -----------------------------------------------------

local requests = {}

requests[0xD0D2] = function(buffer, tree)
    if not long_enough(buffer, tree, 16) then return "Session" end
    local id = u32(buffer, 8)
    tree:add_le(f["session.id"], buffer(8, 4))
    tree:add_le(f["session.cycle"], buffer(12, 4))
    if id == 0 then return "Session close", "session close" end
    return string.format("Session open 0x%08X, cycle %d ms", id, u32(buffer, 12)), "session open"
end

requests[0xA033] = function(buffer, tree)
    if not long_enough(buffer, tree, 12) then return "Status request" end
    tree:add_le(f["request.outputs"], buffer(8, 4))
    return string.format("Status request, outputs 0x%08X", u32(buffer, 8)), "status request"
end

requests[0xD014] = function(buffer, tree)
    if not long_enough(buffer, tree, 20) then return "Arm/disarm" end
    local state = buffer(8, 2):le_uint()
    tree:add_le(f["arm.state"], buffer(8, 2))
    if state ~= 1 then return "Disarm", "disarm" end
    -- Only an arm writes the rest of the datagram.
    tree:add_le(f["arm.word"], buffer(10, 2))
    tree:add_le(f["arm.session"], buffer(12, 4))
    tree:add_le(f["arm.parameter"], buffer(16, 2))
    return string.format("Arm, session 0x%08X, parameter %d", u32(buffer, 12), buffer(16, 2):le_uint()), "arm"
end

requests[0xD032] = function(buffer, tree)
    if not long_enough(buffer, tree, 28) then return "Move" end
    tree:add_le(f["move.type"], buffer(8, 2))
    local axis = add_axis(tree, buffer, 10, 2)
    tree:add_le(f["move.position"], buffer(12, 4))
    tree:add_le(f["move.acceleration"], buffer(16, 4))
    tree:add_le(f["move.speed"], buffer(20, 4))
    tree:add_le(f["move.sequence_id"], buffer(24, 4))
    return string.format("Move %s %s %g at %g/s (id %d)", axis, MOVE_TYPES[buffer(8, 2):le_uint()] or "?",
                         buffer(12, 4):le_float(), buffer(20, 4):le_float(), buffer(24, 4):le_int()), "move"
end

local function cancel(buffer, tree, code)
    if not long_enough(buffer, tree, 12) then return "Cancel" end
    local axis = add_axis(tree, buffer, 8, 4)
    if code == 0xD0A0 then return "Cancel " .. axis .. " (alternative stop)", "cancel alternative" end
    return "Cancel " .. axis, "cancel"
end
requests[0xD096] = cancel
requests[0xD0A0] = cancel

requests[0xD0AA] = function(buffer, tree)
    if not long_enough(buffer, tree, 25) then return "Homing" end
    tree:add_le(f["home.position"], buffer(8, 4))
    tree:add_le(f["home.speed"], buffer(12, 4))
    tree:add_le(f["home.acceleration"], buffer(16, 4))
    local mode = tree:add_le(f["home.mode"], buffer(20, 4))
    local search = { [20] = "home sensor", [40] = "index pulse only" }
    mode:add(f["home.mode.search"], buffer(20, 4), search[bit32.band(u32(buffer, 20), 0xFF)] or "unknown")
    mode:add_le(f["home.mode.index"], buffer(20, 4))
    mode:add_le(f["home.mode.reverse"], buffer(20, 4))
    local axis = add_axis(tree, buffer, 24, 1)
    return string.format("Homing %s, mode %d", axis, u32(buffer, 20)), "homing"
end

requests[0xA09B] = function(buffer, tree)
    if not long_enough(buffer, tree, 16) then return "Home in place" end
    local axis = add_axis(tree, buffer, 8, 4)
    tree:add_le(f["home.position"], buffer(12, 4))
    return string.format("Home in place %s at %g", axis, buffer(12, 4):le_float()), "home in place"
end

requests[0xA06E] = function(buffer, tree)
    if not long_enough(buffer, tree, 16) then return "DAC output" end
    tree:add_le(f["dac.word"], buffer(8, 4))
    tree:add_le(f["dac.voltage"], buffer(12, 4))
    return string.format("DAC output %g V", buffer(12, 4):le_float()), "dac"
end

requests[0xD027] = function(buffer, tree)
    if not long_enough(buffer, tree, 92) then return "Axis configuration" end
    local axis = add_axis(tree, buffer, 8, 2)
    add_record(tree:add(trelk, buffer(12, 80), "Axis record"), buffer, 12, "axis_config", AXIS_RECORD)
    return "Axis configuration " .. axis, "axis configuration"
end

requests[0xD02A] = function(buffer, tree)
    if not long_enough(buffer, tree, 88) then return "Servo filter configuration" end
    local axis = add_axis(tree, buffer, 8, 2)
    add_record(tree:add(trelk, buffer(12, 76), "Servo filter record"), buffer, 12, "servo_config", SERVO_RECORD)
    return "Servo filter configuration " .. axis, "servo filter configuration"
end

requests[0xA098] = function(buffer, tree)
    if not long_enough(buffer, tree, 188) then return "I/O configuration" end
    local record = tree:add(trelk, buffer(0, 188), "I/O record")
    per_axis(record, buffer, 8, 16, "io_config.EncoderPolarity", "EncoderPolarity")
    add_record(record, buffer, 0, "io_config", IO_RECORD)
    local debounce = record:add(trelk, buffer(92, 32), "EncoderDebounce")
    for channel = 0, 15 do
        debounce:add_le(f["io_config.EncoderDebounce"], buffer(92 + channel * 2, 2)):prepend_text(channel .. ": ")
    end
    return "I/O configuration", "io configuration"
end

local function clear_request(buffer, tree, code)
    if code >= 0xA078 and code <= 0xA07F then
        -- The axis is part of the code.
        tree:add(f["axis"], buffer(4, 4), code - 0xA078)
        tree:add(f["axis_name"], buffer(4, 4), AXES[code - 0xA078 + 1])
        return "Clear axis position " .. AXES[code - 0xA078 + 1], "clear position"
    end
    tree:add(f["clear.channel"], buffer(4, 4), code - 0xA082)
    return "Clear encoder counts " .. (code - 0xA082), "clear encoder"
end

local function dissect_request(buffer, tree, code)
    local handler = requests[code]
    if handler then return handler(buffer, tree, code) end
    if code >= 0xA078 and code <= 0xA091 then return clear_request(buffer, tree, code) end
    return string.format("Unknown command 0x%04X", code), "unknown"
end

-- ---- controller to host -----------------------------------------------------

local function dissect_status(buffer, tree)
    if not long_enough(buffer, tree, 338) then return "Status reply" end
    tree:add_le(f["status.armed"], buffer(8, 2))
    per_axis(tree, buffer, 12, 8, "status.sequence_id", "Sequence ids")
    per_axis(tree, buffer, 76, 8, "status.position", "Positions [counts]")
    per_axis(tree, buffer, 152, 16, "status.encoder", "Encoder counts")
    per_axis(tree, buffer, 216, 8, "status.follow_error", "Following errors [counts]")
    tree:add_le(f["status.inputs_low"], buffer(292, 4))
    tree:add_le(f["status.inputs_high"], buffer(296, 4))
    tree:add_le(f["status.outputs"], buffer(300, 4))
    tree:add_le(f["status.session_id"], buffer(308, 4))
    tree:add_le(f["status.vector_level"], buffer(312, 4))
    tree:add_le(f["status.buffer_size"], buffer(316, 4))
    local flags = tree:add_le(f["status.flags"], buffer(324, 4))
    for _, key in ipairs({ "link_timeout", "estop", "fifo_overflow", "follow_error_limit", "motion" }) do
        flags:add_le(f["status.flags." .. key], buffer(324, 4))
    end
    local faults = tree:add_le(f["status.faults"], buffer(328, 4))
    for _, key in ipairs({ "limit_low", "limit_high", "buffer_sequence", "dac_watchdog" }) do
        faults:add_le(f["status.faults." .. key], buffer(328, 4))
    end
    local home = tree:add_le(f["status.home"], buffer(336, 2))
    home:add_le(f["status.home.found"], buffer(336, 2))
    home:add_le(f["status.home.switches"], buffer(336, 2))
    local armed = buffer(8, 2):le_uint() ~= 0
    return string.format("Status reply, %s, session 0x%08X", armed and "armed" or "disarmed", u32(buffer, 308)),
           "status reply"
end

local function dissect_device_info(buffer, tree)
    if not long_enough(buffer, tree, 24) then return "Device information" end
    tree:add(f["device.address"], buffer(8, 4))  -- network byte order
    tree:add_le(f["device.firmware"], buffer(12, 2))
    tree:add_le(f["device.board"], buffer(14, 2))
    tree:add_le(f["device.serial"], buffer(16, 4))
    tree:add_le(f["device.fpga"], buffer(22, 2))
    local firmware = buffer(12, 2):le_uint()
    return string.format("Device information: serial %X, firmware %X.%02X, FPGA %04X", u32(buffer, 16),
                         math.floor(firmware / 256), firmware % 256, buffer(22, 2):le_uint()), "discovery reply"
end

local function dissect_reply(buffer, tree, pinfo)
    local word = u32(buffer, 4)
    local command = bit32.band(word, 0xFFFF)
    local flags = bit32.band(word, 0xF0000000)
    local name = CODE_NAMES[command] or string.format("0x%04X", command)
    tree:add_le(f["command"], buffer(4, 4), command)
    if flags == ACK_FLAG then
        tree:add(f["acknowledged"], buffer(4, 4), true)
        if command == 0x8001 then return dissect_device_info(buffer, tree) end
        if command == 0xD05F then return dissect_status(buffer, tree) end
        if buffer:len() >= 12 then tree:add_le(f["error_code"], buffer(8, 4)) end
        return "Acknowledged: " .. name, "acknowledgement"
    end
    if flags == REFUSED_FLAGS then
        tree:add(f["refused"], buffer(4, 4), true)
        if command == 0xD05F then return "Status refused: the host's firmware version is not accepted", "status refused" end
        if not long_enough(buffer, tree, 12) then return "Refused: " .. name, "refusal" end
        tree:add_le(f["error_code"], buffer(8, 4)):add_proto_expert_info(e_refused)
        return string.format("Refused: %s, error %d", name, u32(buffer, 8)), "refusal"
    end
    return string.format("Unknown reply 0x%08X", word), "unknown"
end

-- ---- entry ------------------------------------------------------------------------

function trelk.dissector(buffer, pinfo, root)
    if buffer:len() < 8 then return 0 end
    local tree = root:add(trelk, buffer())
    local info, kind
    if pinfo.dst_port == DISCOVERY_PORT then
        tree:add_le(f["magic"], buffer(0, 4))
        tree:add_le(f["code"], buffer(4, 4))
        if buffer:len() >= 12 then tree:add_le(f["discovery.reserved"], buffer(8, 4)) end
        info, kind = "Discovery request", "discovery request"
        if u32(buffer, 0) ~= DISCOVERY_MAGIC then info = info .. " (unexpected magic)" end
    elseif pinfo.dst_port == COMMAND_PORT then
        tree:add_le(f["magic"], buffer(0, 4))
        tree:add_le(f["code"], buffer(4, 4))
        local code = u32(buffer, 4)
        tree:add_le(f["command"], buffer(4, 4), code)
        info, kind = dissect_request(buffer, tree, code)
        if u32(buffer, 0) ~= PACKET_MAGIC then info = info .. " (no packet magic: ignored by the controller)" end
    else
        tree:add_le(f["code"], buffer(4, 4))
        info, kind = dissect_reply(buffer, tree, pinfo)
    end
    tree:add(f["kind"], kind or "unknown")
    pinfo.cols.protocol = "TRELK"
    pinfo.cols.info = info
    return buffer:len()
end

local udp = DissectorTable.get("udp.port")
udp:add(COMMAND_PORT, trelk)
udp:add(DISCOVERY_PORT, trelk)
