"""Sends, from SOURCE:62083, the status reply of a controller that refuses the
host's firmware (code 0x6000D05F, 404 bytes) to DESTINATION:62084. Only for the
dissector test's capture, inside its private network namespace."""

import socket
import struct
import sys

source, destination = sys.argv[1], sys.argv[2]
reply = struct.pack("<II", 0xAFFCDCB5, 0x6000D05F).ljust(404, b"\0")
with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
    sender.bind((source, 62083))
    sender.sendto(reply, (destination, 62084))
