#pragma once
// One context of the library and what it has posted, read back through its own
// twins, for tests that drive contexts through the exports.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "api/context_registry.h"
#include "tests/support/short_waits.h"

namespace trelk::test {

// One context and what it has posted, read back through its own twin.
class Context {
public:
    Context() {
        EXPECT_EQ(zelxAPIContextCreate(&context_), RESULT_OK);
        // How long a dispose pauses is not what these tests look at.
        if (const std::shared_ptr<Library> library = FindContext(context_)) library->state.link.waits = WithoutPauses();
    }
    ~Context() { zelxAPIContextDestroy(context_); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    TRELKContext* operator*() const { return context_; }

    std::vector<std::string> Drain() {
        std::vector<std::string> texts;
        char buffer[1024];
        for (std::int32_t length = 1; texts.size() < 10;) {
            zelxAPIGetLastNotification(context_, buffer, &length);
            if (length == 0) break;
            texts.insert(texts.begin(), std::string(buffer, static_cast<std::size_t>(length)));
        }
        return texts;
    }
    std::string Joined() {
        std::string all;
        for (const std::string& text : Drain()) all += "\n  " + text;
        return all;
    }
    // Exchanges every 5 ms until done() holds or five seconds pass.
    bool ExchangeUntil(const std::function<bool()>& done) {
        using Clock = std::chrono::steady_clock;
        for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
            if (zelxCmdDataExchange(context_) != RESULT_OK) return false;
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool Armed() {
        std::uint8_t armed = 0;
        return zelxStatusIsArmed(context_, &armed) == RESULT_OK && armed == 1;
    }
    std::string Serial() {
        char serial[16] = {};
        zelxStatusGetSerial(context_, serial);
        return serial;
    }

private:
    TRELKContext* context_ = nullptr;
};

}  // namespace trelk::test
