// A link to the simulated controller whose link watchdog never trips, so that a
// test may leave the status unexchanged for as long as it likes; and the same
// armed directly: commands are judged against a committed armed status without
// exchanging it.
#pragma once

#include <chrono>

#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"

namespace trelk::test {

class UnwatchedLinkTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // The status is never exchanged: the controller's link watchdog would switch
        // the drives off while a command waits for a late answer.
        sim::Options options;
        options.watchdogFloor = std::chrono::milliseconds(0);
        StartSimulator(options);
        Connect();
    }
};

class ArmedControllerTest : public UnwatchedLinkTest {
protected:
    void SetUp() override {
        UnwatchedLinkTest::SetUp();
        simulator->SetArmed(true);
        State().status.image.armed = 1;  // as committed by an exchange
    }
};

}  // namespace trelk::test
