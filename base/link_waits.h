#pragma once
// How long a context waits for its controller: the tries and pauses of each
// command, record and connection step, in one record of the link. The defaults
// are what ships (a test holds them); a test whose subject is not the wait gives
// its context shorter ones.
namespace trelk {

// An acknowledged command's wait: a pause after the send, then up to `tries`
// polls of the command endpoint about a millisecond apart (link/acknowledgement.h).
struct AcknowledgementWait {
    int tries = 100;
    unsigned pauseMilliseconds = 0;
};

struct LinkWaits {
    AcknowledgementWait arm{100, 50};  // arm and disarm: the drives need the pause
    AcknowledgementWait motion{100, 0};  // move and cancel
    AcknowledgementWait homing{250, 10};
    AcknowledgementWait dac{100, 0};
    AcknowledgementWait axisRecord{1000, 0};  // each axis and servo filter record of a download
    AcknowledgementWait ioRecord{100, 10};
    // Connecting: polls for device-information replies on each adapter, the pause
    // after the session is opened, the download attempts and the pause between them.
    int discoveryPolls = 10;
    unsigned discoveryPollMilliseconds = 10;
    unsigned sessionOpenPauseMilliseconds = 50;
    int downloadAttempts = 10;
    unsigned downloadRetryPauseMilliseconds = 10;
    // A dispose's pause after the session is closed, which lets the last datagrams arrive.
    unsigned disposePauseMilliseconds = 1000;
};

}  // namespace trelk
