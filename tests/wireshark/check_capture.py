"""Decodes the dissector test's capture with tshark and tools/wireshark/trelk.lua
and checks every datagram type field by field against the session that made it
(scripts/test-dissector.sh: trelkctl driving trelk-sim with sample/trelkConfig.xml).

    check_capture.py CAPTURE DISSECTOR
"""

import subprocess
import sys

FIELDS = [
    "frame.number", "udp.srcport", "udp.dstport", "trelk.kind", "trelk.magic", "trelk.command", "trelk.error_code",
    "trelk.discovery.reserved", "trelk.device.address", "trelk.device.firmware", "trelk.device.board",
    "trelk.device.serial", "trelk.device.fpga", "trelk.session.id", "trelk.session.cycle", "trelk.request.outputs",
    "trelk.status.armed", "trelk.status.sequence_id", "trelk.status.position", "trelk.status.encoder",
    "trelk.status.follow_error", "trelk.status.inputs_low", "trelk.status.inputs_high", "trelk.status.outputs",
    "trelk.status.session_id", "trelk.status.flags", "trelk.status.flags.estop", "trelk.status.flags.motion",
    "trelk.status.faults", "trelk.status.faults.limit_low", "trelk.status.home.found",
    "trelk.arm.state", "trelk.arm.session", "trelk.arm.parameter", "trelk.axis", "trelk.axis_name",
    "trelk.move.type", "trelk.move.position", "trelk.move.acceleration", "trelk.move.speed", "trelk.move.sequence_id",
    "trelk.home.position", "trelk.home.speed", "trelk.home.acceleration", "trelk.home.mode", "trelk.home.mode.search",
    "trelk.home.mode.index", "trelk.home.mode.reverse", "trelk.dac.voltage", "trelk.clear.channel",
    "trelk.axis_config.CountsPerUnit", "trelk.axis_config.SoftLimitHi", "trelk.axis_config.SoftLimitLo",
    "trelk.axis_config.MaxError_F", "trelk.axis_config.HomeSensorInput", "trelk.axis_config.MaxVelocity",
    "trelk.axis_config.SensorHi.switch", "trelk.axis_config.SensorLo.switch",
    "trelk.axis_config.HomeSensorInput.switch", "trelk.servo_config.P", "trelk.servo_config.I", "trelk.servo_config.Deadband", "trelk.servo_config.MaxError_F",
    "trelk.io_config.SensorDebounce", "trelk.io_config.EStopInput", "trelk.io_config.AnalogSpindleScale",
    "trelk.io_config.EncoderPolarity", "trelk.refused", "trelk.acknowledged",
]

KINDS = [
    "discovery request", "discovery reply", "session open", "session close", "status request", "status reply",
    "status refused", "arm", "disarm", "move", "cancel", "cancel alternative", "homing", "home in place", "dac",
    "clear position", "clear encoder", "axis configuration", "servo filter configuration", "io configuration",
    "acknowledgement", "refusal",
]

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def expect(row, field, value, what):
    check(row.get(field) == value, f"{what}: {field} is {row.get(field)!r}, expected {value!r}")


def number(text):
    return int(text, 0)


def decode(capture, dissector):
    command = ["tshark", "-r", capture, "-X", f"lua_script:{dissector}", "-Y", "trelk", "-T", "fields",
               "-E", "header=y", "-E", "separator=\t", "-E", "occurrence=a", "-E", "aggregator=|"]
    for name in FIELDS:
        command += ["-e", name]
    result = subprocess.run(command, capture_output=True, text=True)
    errors = [line for line in result.stderr.splitlines() if "Running as user" not in line and line.strip()]
    if result.returncode != 0 or errors:
        sys.exit("tshark failed:\n" + result.stderr)
    lines = result.stdout.splitlines()
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:]]


def main(capture, dissector):
    rows = decode(capture, dissector)
    by_kind = {}
    for row in rows:
        by_kind.setdefault(row["trelk.kind"], []).append(row)
    for kind in KINDS:
        check(kind in by_kind, f"no datagram decoded as {kind!r}")
    check("unknown" not in by_kind, f"datagrams not understood: {[r['frame.number'] for r in by_kind.get('unknown', [])]}")
    if failures:
        return

    request = by_kind["discovery request"][0]
    expect(request, "trelk.magic", "0xaa1234bb", "discovery request")
    expect(request, "udp.dstport", "62095", "discovery request")
    expect(request, "trelk.discovery.reserved", "0x00000000", "discovery request")

    reply = by_kind["discovery reply"][0]
    for field, value in [("trelk.device.address", "127.0.0.1"), ("trelk.device.firmware", "0x0801"),
                         ("trelk.device.board", "0x0101"), ("trelk.device.serial", "0x00a1b2c3"),
                         ("trelk.device.fpga", "0x4711"), ("udp.srcport", "62083")]:
        expect(reply, field, value, "discovery reply")

    opened = by_kind["session open"][0]
    session = opened["trelk.session.id"]
    check(number(session) != 0, "session open: id 0")
    expect(opened, "trelk.session.cycle", "10", "session open")
    for closed in by_kind["session close"]:
        expect(closed, "trelk.session.id", "0x00000000", "session close")
        expect(closed, "trelk.session.cycle", "0", "session close")

    first_session_replies = [r for r in by_kind["status reply"] if r["trelk.status.session_id"] == session]
    check(len(first_session_replies) > 100, f"only {len(first_session_replies)} status replies of the first session")
    for row in by_kind["status reply"]:
        check(len(row["trelk.status.position"].split("|")) == 8, "status reply: not eight positions")
        check(len(row["trelk.status.encoder"].split("|")) == 16, "status reply: not sixteen encoders")
        check(len(row["trelk.status.follow_error"].split("|")) == 8, "status reply: not eight following errors")
    # Every field of the last armed reply of the first session: where the commands left the machine.
    armed = [r for r in first_session_replies if r["trelk.status.armed"] == "1"]
    check(armed, "no armed status reply")
    last = armed[-1]
    positions = [int(p) for p in last["trelk.status.position"].split("|")]
    expect(last, "trelk.status.sequence_id", "1|2|0|0|0|0|0|0", "last armed status reply")
    check(positions[0] == 60 * 320, f"X at {positions[0]} counts, expected {60 * 320}")
    # Y was cancelled short of 40 and then cleared; A (the servo axis, 100 counts per degree)
    # homed in place at 1.5 degrees.
    check(positions[1:4] == [0, 0, 150], f"Y, Z, A at {positions[1:4]} counts, expected 0, 0, 150")
    y_positions = {int(r["trelk.status.position"].split("|")[1]) for r in armed}
    check(max(y_positions) < 40 * 320 and max(y_positions) > 0, f"Y reached {max(y_positions)} counts before the cancel")
    expect(last, "trelk.status.follow_error", "0|0|0|0|0|0|0|0", "last armed status reply")
    expect(last, "trelk.status.inputs_low", "0x00000008", "last armed status reply")  # console: input 3 on
    expect(last, "trelk.status.inputs_high", "0x00000000", "last armed status reply")
    expect(last, "trelk.status.outputs", "0x00000004", "last armed status reply")  # out 11 2 on
    expect(last, "trelk.status.flags.estop", "0", "last armed status reply")
    expect(last, "trelk.status.flags.motion", "0x00000000", "last armed status reply")
    expect(last, "trelk.status.faults", "0x00000000", "last armed status reply")
    expect(last, "trelk.status.faults.limit_low", "0x00000000", "last armed status reply")
    # Masked fields read shifted down: bit i = axis i.
    expect(last, "trelk.status.home.found", "0x000c", "last armed status reply")  # Z and A homed
    motion = {r["trelk.status.flags.motion"] for r in armed}
    check({"0x00000001", "0x00000002", "0x00000004"} <= motion, f"motion flags seen {sorted(motion)}: X, Y, Z each moved")
    disarmed_after = [r for r in first_session_replies if r["trelk.status.armed"] == "0"]
    check(disarmed_after, "no disarmed status reply")

    outputs = {r["trelk.request.outputs"] for r in by_kind["status request"]}
    check(outputs == {"0x00000000", "0x00000004"}, f"status request outputs {sorted(outputs)}")

    arm = by_kind["arm"][0]
    expect(arm, "trelk.arm.state", "1", "arm")
    expect(arm, "trelk.arm.session", session, "arm")
    expect(arm, "trelk.arm.parameter", "0x0007", "arm")
    for disarm in by_kind["disarm"]:
        expect(disarm, "trelk.arm.state", "0", "disarm")
        check(disarm["trelk.arm.session"] == "", "disarm: a session id decoded from bytes a disarm does not write")

    move_x, move_y = by_kind["move"][:2]
    for row, values in [(move_x, ("0", "X", "4", "60", "500", "50", "1")), (move_y, ("1", "Y", "4", "40", "500", "10", "2"))]:
        for field, value in zip(["trelk.axis", "trelk.axis_name", "trelk.move.type", "trelk.move.position",
                                 "trelk.move.acceleration", "trelk.move.speed", "trelk.move.sequence_id"], values):
            expect(row, field, value, f"move {values[1]}")

    expect(by_kind["cancel"][0], "trelk.axis_name", "Y", "cancel")
    expect(by_kind["cancel"][0], "trelk.command", "0x0000d096", "cancel")
    expect(by_kind["cancel alternative"][0], "trelk.axis_name", "X", "cancel alternative")
    expect(by_kind["cancel alternative"][0], "trelk.command", "0x0000d0a0", "cancel alternative")

    homing = by_kind["homing"][0]
    for field, value in [("trelk.axis_name", "Z"), ("trelk.home.position", "0"), ("trelk.home.speed", "10"),
                         ("trelk.home.acceleration", "500"), ("trelk.home.mode", "20"),
                         ("trelk.home.mode.search", "home sensor"), ("trelk.home.mode.index", "0"),
                         ("trelk.home.mode.reverse", "0")]:
        expect(homing, field, value, "homing")
    in_place = by_kind["home in place"][0]
    expect(in_place, "trelk.axis_name", "A", "home in place")
    expect(in_place, "trelk.home.position", "1.5", "home in place")

    dac_values = [r["trelk.dac.voltage"] for r in by_kind["dac"]]
    check(dac_values == ["2.5", "-1"], f"DAC voltages {dac_values}")
    expect(by_kind["clear position"][0], "trelk.axis_name", "Y", "clear position")
    expect(by_kind["clear encoder"][0], "trelk.clear.channel", "3", "clear encoder")

    refusal = by_kind["refusal"][0]
    expect(refusal, "trelk.command", "0x0000a06e", "refusal")
    expect(refusal, "trelk.error_code", "315", "refusal")
    expect(refusal, "trelk.refused", "1", "refusal")
    expect(by_kind["status refused"][0], "trelk.command", "0x0000d05f", "status refused")

    acknowledged = {r["trelk.command"] for r in by_kind["acknowledgement"]}
    for code in ["0x0000d014", "0x0000d032", "0x0000d096", "0x0000d0a0", "0x0000d0aa", "0x0000a06e", "0x0000d027",
                 "0x0000d02a", "0x0000a098"]:
        check(code in acknowledged, f"no acknowledgement of command {code}")
    for row in by_kind["acknowledgement"]:
        expect(row, "trelk.error_code", "0", "acknowledgement")

    axis_x = by_kind["axis configuration"][0]
    for field, value in [("trelk.axis_name", "X"), ("trelk.axis_config.CountsPerUnit", "320"),
                         ("trelk.axis_config.SoftLimitHi", "96000"), ("trelk.axis_config.SoftLimitLo", "-640"),
                         ("trelk.axis_config.MaxError_F", "400"), ("trelk.axis_config.HomeSensorInput", "0x0006"),
                         ("trelk.axis_config.MaxVelocity", "150"),
                         ("trelk.axis_config.SensorHi.switch", "input 1, active low"),
                         ("trelk.axis_config.SensorLo.switch", "input 0, active low"),
                         ("trelk.axis_config.HomeSensorInput.switch", "input 6, active high")]:
        expect(axis_x, field, value, "axis configuration X")
    axis_b = by_kind["axis configuration"][4]  # B is not in the file: no switches
    expect(axis_b, "trelk.axis_config.SensorHi.switch", "none", "axis configuration B")
    check([r["trelk.axis_name"] for r in by_kind["axis configuration"][:8]] == list("XYZABCDE"),
          "axis configurations not sent X to E")
    servo_x = by_kind["servo filter configuration"][0]
    for field, value in [("trelk.servo_config.P", "40"), ("trelk.servo_config.I", "2"),
                         ("trelk.servo_config.Deadband", "2"), ("trelk.servo_config.MaxError_F", "400")]:
        expect(servo_x, field, value, "servo filter configuration X")
    io = by_kind["io configuration"][0]
    expect(io, "trelk.io_config.SensorDebounce", "0x0005", "I/O configuration")
    expect(io, "trelk.io_config.EStopInput", "0x8009", "I/O configuration")  # input 9, active low
    expect(io, "trelk.io_config.AnalogSpindleScale", "100", "I/O configuration")
    check(len(io["trelk.io_config.EncoderPolarity"].split("|")) == 16, "I/O configuration: not sixteen polarities")

    print(f"{len(rows)} datagrams decoded; {len(KINDS)} kinds checked")


if __name__ == "__main__":
    main(*sys.argv[1:3])
    for failure in failures:
        print("FAILED:", failure)
    sys.exit(1 if failures else 0)
