#pragma once
// Waits for a test whose subject is not how long the library waits: the pauses
// (pure sleeps) left out. The tries, which end as soon as the answer comes, stay.
#include "base/link_waits.h"

namespace trelk::test {

inline LinkWaits WithoutPauses(LinkWaits waits = {}) {
    for (AcknowledgementWait* wait :
         {&waits.arm, &waits.motion, &waits.homing, &waits.dac, &waits.axisRecord, &waits.ioRecord}) {
        wait->pauseMilliseconds = 0;
    }
    waits.sessionOpenPauseMilliseconds = 0;
    waits.downloadRetryPauseMilliseconds = 0;
    waits.disposePauseMilliseconds = 0;
    return waits;
}

}  // namespace trelk::test
