#pragma once
// A context of its own connected to a simulated controller, with a recorder of
// the events it delivers: what the event, error and exchange-thread tests share.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "sim/simulator.h"

namespace trelk::test {

// One delivered event, its text copied.
struct SeenEvent {
    std::uint32_t kind = 0;
    std::int32_t result = 0;
    std::int32_t axis = -1;
    std::int32_t sequenceId = 0;
    std::uint32_t cause = 0;
    std::uint32_t number = 0;
    std::string text;
};

std::string Describe(const SeenEvent& event);
std::string Describe(const std::vector<SeenEvent>& events);

// Takes every event of a context; a test waits for the events it expects.
class EventRecorder {
public:
    static void TRELK_CALL Take(const TRELKEvent* event, void* user);

    // Waits until done(events so far) holds; false when ten seconds pass first.
    bool WaitFor(const std::function<bool(const std::vector<SeenEvent>&)>& done);
    // Waits until an event of kind has come; false as above.
    bool WaitForKind(std::uint32_t kind, std::size_t count = 1);
    // The events of the kinds in mask so far, in order.
    std::vector<SeenEvent> Of(std::uint32_t mask) const;
    void Clear();
    // Run inside the callback for each event, before it is recorded.
    std::function<void(const TRELKEvent&)> during;

private:
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<SeenEvent> events_;
};

class EventSession : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the test machine's configuration and connects (10 ms cycle period).
    void Connect(std::int32_t linkTimeout = 2000);
    void Register(std::uint32_t kinds = TRELK_EVENT_ALL_BUT_STATUS);
    // Every unread notification of the context, oldest first.
    std::vector<std::string> Drain();
    std::string Joined();
    TRELKLinkStatistics Statistics();
    TRELKError LastError();
    bool Armed();
    // Waits until the status shows done() true, while the library's thread exchanges.
    bool WaitForStatus(const std::function<bool()>& done);

    sim::Simulator& Controller() { return *simulator_; }

    TRELKContext* context = nullptr;
    EventRecorder recorder;

private:
    std::unique_ptr<sim::Simulator> simulator_;
};

}  // namespace trelk::test
