/*
 * Turns the controller's error codes into reasons and reads the library's notifications until none
 * is left. Require puts the reason into its failure message, and Session searches the notification
 * texts for why a connection failed. Once EchoNotifications has set the shared pointer, a read
 * also prints what it took.
 */
#include "tools/trelkctl/refusal_codes.h"


#include "TRELKMotionControlAPI.h"
#include "platform/clock.h"

namespace trelkctl {

namespace {

struct Refusal {
    std::uint32_t code;
    const char* meaning;
};

// docs/protocol.md, "Refusal error codes".
constexpr Refusal REFUSALS[] = {
    {100, "motion while the drives are disarmed"},
    {101, "axis number above 7"},
    {102, "the move's target lies beyond a soft limit"},
    {103, "motion towards an active limit switch"},
    {104, "speed or acceleration not above 0, or a value that is not a finite number"},
    {105, "move type other than 4 (absolute) or 2 (relative)"},
    {106, "homing mode the controller does not know"},
    {107, "homing on the home sensor while its switch is already active"},
    {108, "the axis is busy (homing while it moves, or a move while it homes)"},
    {109, "arm while the E-stop is active"},
    {110, "arm without an open session, or for another session"},
    {111, "configuration download while armed"},
    {112, "datagram of the wrong length for its command"},
    {113, "arm word other than 0 or 1"},
    {114, "motion after the controller's own link timeout, before its drives went off"},
    {315, "DAC voltage outside 0.00 V to 10.00 V"},
};

// Null until EchoNotifications is called; not owned, so the Output must outlive every later read.
Output* echo = nullptr;

}  // namespace

std::string RefusalMeaning(std::uint32_t code) {
    for (const Refusal& refusal : REFUSALS) {
        if (refusal.code == code) return refusal.meaning;
    }
    // Require tests for this empty text and then throws its message without a reason.
    return "";
}

std::vector<std::string> UnreadNotifications() {
    std::vector<std::string> texts;
    char buffer[1024];
    for (;;) {
        std::int32_t length = 0;
        zelAPIGetLastNotification(buffer, &length);
        if (length <= 0) break;
        texts.emplace_back(buffer, static_cast<std::size_t>(length));
    }
    if (echo) {
        char time[16];
        // One time serves the whole batch: it is when the texts were read, not when they were
        // posted.
        trelk::platform::FormatTimeOfDay(time, sizeof time);
        for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
            // Line ends are stripped from a copy, so the caller still gets the texts as read.
            std::string line = *text;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            echo->Line("[" + std::string(time) + "] " + line);
        }
    }
    return texts;
}

void EchoNotifications(Output& output) { echo = &output; }

void DrainNotifications() {
    // Without an echo nothing is consumed, and the texts stay for the next UnreadNotifications.
    if (echo) UnreadNotifications();
}

}  // namespace trelkctl
