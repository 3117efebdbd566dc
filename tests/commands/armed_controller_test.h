// A link to the simulated controller, armed directly: commands are judged against a
// committed armed status without exchanging it.
#pragma once

#include <chrono>

#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"

namespace trelk::test {

class ArmedControllerTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // The status is never exchanged: the controller's link watchdog would switch
        // the drives off while a command waits for a late answer.
        sim::Options options;
        options.watchdogFloor = std::chrono::milliseconds(0);
        StartSimulator(options);
        Connect();
        simulator->SetArmed(true);
        State().status.image.armed = 1;  // as committed by an exchange
    }
};

}  // namespace trelk::test
