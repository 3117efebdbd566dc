/*
 * Fetches the library's link counters into a structure of the caller and turns such a structure
 * into text, as a block or as a single line. Both layouts take their derived values from the same
 * small helpers, so a total or a round trip reads the same in each. The formatters do not know
 * whether the read succeeded; only the returned result code tells.
 */
#include "tools/trelkctl/link_report.h"

#include <cstdio>

namespace trelkctl {

namespace {

// Age value that stands for no reply at all; it is tested before formatting so that it is not
// printed as 4294967295 ms.
constexpr std::uint32_t NO_REPLY_YET = 0xFFFFFFFFu;

// Text beyond 255 characters is cut, not written past the buffer. The values go straight to
// snprintf, so they must match the format's specifiers, and a std::string has to be passed as
// c_str().
std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::uint32_t PassedOver(const TRELKLinkStatistics& s) {
    return s.passedOverForeignSender + s.passedOverShort + s.passedOverWrongCode + s.passedOverWrongSession +
           s.passedOverEmptyOrOversized;
}

double Milliseconds(std::uint32_t microseconds) { return microseconds / 1000.0; }

std::string RoundTrip(const TRELKLinkStatistics& s) {
    // With nothing measured, the three times carry no information. Otherwise 120, 250 and 900
    // microseconds read "0.12/0.25/0.90 ms".
    if (s.roundTripsMeasured == 0) return "-";
    return Format("%.2f/%.2f/%.2f ms", Milliseconds(s.roundTripMinMicroseconds),
                  Milliseconds(s.roundTripMeanMicroseconds), Milliseconds(s.roundTripMaxMicroseconds));
}

std::string NewestReply(const TRELKLinkStatistics& s) {
    return s.newestReplyAgeMilliseconds == NO_REPLY_YET ? "none yet"
                                                        : Format("%u ms ago", s.newestReplyAgeMilliseconds);
}

}  // namespace

std::int32_t ReadLinkStatistics(TRELKLinkStatistics& statistics) {
    statistics = TRELKLinkStatistics{};
    // Set after the clearing, which would wipe it, and before the call, which receives the
    // structure with its size filled in.
    statistics.size = sizeof statistics;
    return zelStatusGetLinkStatistics(&statistics);
}

std::string FormatLinkStatistics(const TRELKLinkStatistics& s) {
    std::string text = "link statistics of this connection\n";
    text += Format("status requests sent      %10u\n", s.statusRequestsSent);
    text += Format("replies taken in          %10u\n", s.repliesCommitted);
    text += Format("datagrams passed over     %10u  foreign sender %u, short %u, wrong code %u, wrong session %u, "
                   "empty or oversized %u\n",
                   PassedOver(s), s.passedOverForeignSender, s.passedOverShort, s.passedOverWrongCode,
                   s.passedOverWrongSession, s.passedOverEmptyOrOversized);
    text += Format("acknowledgements taken    %10u\n", s.acknowledgementsTaken);
    text += Format("refusals                  %10u\n", s.refusals);
    text += Format("no responses              %10u\n", s.noResponses);
    text += Format("round trip min/mean/max   %s (%u measured)\n", RoundTrip(s).c_str(), s.roundTripsMeasured);
    text += "newest reply              " + NewestReply(s) + "\n";
    // The two counts below run across connections, unlike those above, so they get a heading of
    // their own.
    text += "since the library started\n";
    text += Format("link timeouts             %10u\n", s.linkTimeouts);
    // The text ends without a newline because Output::Line adds one.
    text += Format("reconnections             %10u", s.reconnections);
    return text;
}

std::string FormatLinkLine(const TRELKLinkStatistics& s) {
    // The temporary strings behind c_str() live until this whole expression ends, long enough for
    // Format to copy them.
    return Format("          link  sent %u  taken %u  passed over %u  refused %u  unanswered %u  round trip %s  "
                  "newest reply %s  timeouts %u  reconnections %u",
                  s.statusRequestsSent, s.repliesCommitted, PassedOver(s), s.refusals, s.noResponses,
                  RoundTrip(s).c_str(), NewestReply(s).c_str(), s.linkTimeouts, s.reconnections);
}

}  // namespace trelkctl
