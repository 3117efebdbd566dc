#pragma once
// Scripted answers: which datagrams the controller refuses or lets pass
// unanswered, when it falls silent, and one-shot changes to the next status reply.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace trelk::sim {

class Script {
public:
    // HoldAnswer: carried out, its answer kept back; ReleaseHeldAnswer: not carried
    // out, and the answer kept back for its code leaves in place of its own.
    enum class Action { CarryOut, Refuse, Ignore, HoldAnswer, ReleaseHeldAnswer };
    struct Verdict {
        Action action = Action::CarryOut;
        std::uint32_t errorCode = 0;
    };

    void RefuseNth(std::uint32_t code, int occurrence, std::uint32_t errorCode);
    void DropNth(std::uint32_t code, int occurrence);
    // occurrence (1 or more) is carried out and answered only when occurrence + 1
    // arrives, which is itself neither carried out nor answered.
    void AnswerLateNth(std::uint32_t code, int occurrence);
    void StopAnsweringAfter(std::size_t datagrams);
    void Clear();

    // Decides the fate of one datagram that reached the controller. Every datagram
    // counts towards the silence; occurrences count only datagrams with a proper header.
    Verdict Decide(std::uint32_t code, bool properHeader);

    void NextStatusReplyFirmwareRefused() { firmwareRefused_ = true; }
    void NextStatusReplySessionId(std::uint32_t id) { sessionId_ = id; }
    void NextStatusReplyLength(std::size_t length) { length_ = length; }
    // Applies (and uses up) the pending one-shot changes to a status reply.
    void ApplyToStatusReply(std::vector<std::uint8_t>& reply);

private:
    struct Rule {
        std::uint32_t code;
        int occurrence;  // 0: every one
        int seenBefore;  // datagrams of the code already seen when the rule was set
        Action action;
        std::uint32_t errorCode;
    };
    std::vector<Rule> rules_;
    std::map<std::uint32_t, int> seen_;
    std::size_t received_ = 0;
    std::optional<std::size_t> silentAfter_;
    bool firmwareRefused_ = false;
    std::optional<std::uint32_t> sessionId_;
    std::optional<std::size_t> length_;
};

}  // namespace trelk::sim
