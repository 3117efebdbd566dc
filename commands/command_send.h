#pragma once
// Sending one command datagram (commands/command_datagrams.h): encoded whole into
// a cleared buffer of its own, which also receives the answer.
#include <array>
#include <cstdint>

#include "base/link_record.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "commands/command_datagrams.h"
#include "link/protocol.h"
#include "link/transaction.h"
#include "link/udp_endpoint.h"

namespace trelk {

// The record of a datagram with its packet header filled in and every other field zero.
template <class Record>
Record CommandDatagram(std::uint32_t code) {
    Record datagram{};
    datagram.magic = PACKET_MAGIC;
    datagram.code = code;
    return datagram;
}

// Sends it acknowledged; the wait for the answer lets the exchange run.
template <class Record>
TransactionResult SendCommand(const LinkRecord& link, const AcknowledgedCommand& command, const Record& datagram,
                              Notifier& notifier, ExchangeHandOff& handOff) {
    std::array<std::uint8_t, MAX_REPLY_LENGTH> buffer{};
    Encode(datagram, buffer);
    return SendAcknowledged(link, command, wire::ConstBytes(buffer).first(sizeof(Record)), buffer.data(), notifier,
                            handOff);
}

// Sends it without waiting for an answer (the controller sends none).
template <class Record>
void SendUnacknowledged(const LinkRecord& link, const Record& datagram) {
    std::array<std::uint8_t, sizeof(Record)> bytes{};
    Encode(datagram, bytes);
    ReopenIfClosed(link.commandEndpoint.get());  // as before an acknowledged send
    SendDatagram(link.commandEndpoint.get(), link.controllerNetworkAddress, COMMAND_PORT, bytes.data(), bytes.size());
}

}  // namespace trelk
