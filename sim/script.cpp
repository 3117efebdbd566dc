#include "sim/script.h"

#include "sim/protocol.h"
#include "sim/wire.h"

namespace trelk::sim {

namespace {
// The largest payload of one UDP datagram over IPv4.
constexpr std::size_t LARGEST_DATAGRAM = 65507;
}

// Occurrences count from the moment a rule is set, so that a test can script the
// Nth datagram still to come whatever the connection already exchanged.
void Script::RefuseNth(std::uint32_t code, int occurrence, std::uint32_t errorCode) {
    rules_.push_back({code, occurrence, seen_[code], Action::Refuse, errorCode});
}

void Script::DropNth(std::uint32_t code, int occurrence) {
    rules_.push_back({code, occurrence, seen_[code], Action::Ignore, 0});
}

void Script::AnswerLateNth(std::uint32_t code, int occurrence) {
    rules_.push_back({code, occurrence, seen_[code], Action::HoldAnswer, 0});
    rules_.push_back({code, occurrence + 1, seen_[code], Action::ReleaseHeldAnswer, 0});
}

// Counted from now: the next `datagrams` datagrams are still answered.
void Script::StopAnsweringAfter(std::size_t datagrams) { silentAfter_ = received_ + datagrams; }

void Script::Clear() {
    rules_.clear();
    seen_.clear();
    received_ = 0;
    silentAfter_.reset();
    firmwareRefused_ = false;
    sessionId_.reset();
    length_.reset();
}

Script::Verdict Script::Decide(std::uint32_t code, bool properHeader) {
    ++received_;
    if (silentAfter_ && received_ > *silentAfter_) return {Action::Ignore, 0};
    if (!properHeader) return {};
    const int occurrence = ++seen_[code];
    for (const Rule& rule : rules_) {
        if (rule.code == code && (rule.occurrence == 0 || rule.occurrence == occurrence - rule.seenBefore))
            return {rule.action, rule.errorCode};
    }
    return {};
}

void Script::ApplyToStatusReply(std::vector<std::uint8_t>& reply) {
    if (firmwareRefused_) wire::StoreU32(reply, protocol::CODE_OFFSET, protocol::status_reply::FIRMWARE_REFUSED);
    if (sessionId_) wire::StoreU32(reply, protocol::status_reply::SESSION_ID, *sessionId_);
    if (length_) reply.resize(*length_ < LARGEST_DATAGRAM ? *length_ : LARGEST_DATAGRAM, 0);
    firmwareRefused_ = false;
    sessionId_.reset();
    length_.reset();
}

}  // namespace trelk::sim
