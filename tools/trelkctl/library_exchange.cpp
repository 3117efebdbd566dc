#include "tools/trelkctl/library_exchange.h"

#include <utility>

namespace trelkctl {

namespace {
constexpr std::uint32_t KINDS = TRELK_EVENT_STATUS | TRELK_EVENT_LINK_UP | TRELK_EVENT_LINK_DOWN | TRELK_EVENT_ARMED |
                                TRELK_EVENT_DISARMED;
constexpr char AXIS_LETTERS[] = "XYZABCDE";
}  // namespace

std::int32_t LibraryExchange::Start(std::chrono::milliseconds period) {
    if (context_ == nullptr) zelxAPIDefaultContext(&context_);
    {
        const std::lock_guard<std::mutex> hold(lock_);
        events_.clear();
        statusesSeen_ = statuses_;
        upSinceDown_ = false;
    }
    std::int32_t result = zelxAPISetEventCallback(context_, &LibraryExchange::Take, this, KINDS);
    if (result != RESULT_OK) return result;
    result = zelxAPIStartExchange(context_, static_cast<std::uint32_t>(period.count() * 1000), flags_);
    running_ = result == RESULT_OK;
    return result;
}

void LibraryExchange::Stop() {
    if (context_ == nullptr) return;
    zelxAPIStopExchange(context_);
    zelxAPISetEventCallback(context_, nullptr, nullptr, 0);
    running_ = false;
}

void LibraryExchange::OnStatus(std::function<void()> observer) {
    const std::lock_guard<std::mutex> hold(observersLock_);
    observers_.push_back(std::move(observer));
}

void LibraryExchange::RethrowObserverFailure() {
    std::exception_ptr failure;
    {
        const std::lock_guard<std::mutex> hold(observersLock_);
        failure = std::exchange(observerFailure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

bool LibraryExchange::UpSinceDown() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return upSinceDown_;
}

std::chrono::steady_clock::time_point LibraryExchange::LastStatusAt() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return lastStatusAt_ == std::chrono::steady_clock::time_point{} ? std::chrono::steady_clock::now() : lastStatusAt_;
}

void TRELK_CALL LibraryExchange::Take(const TRELKEvent* event, void* user) {
    auto* self = static_cast<LibraryExchange*>(user);
    if (event->kind == TRELK_EVENT_STATUS) {
        {
            const std::lock_guard<std::mutex> hold(self->lock_);
            self->lastStatusAt_ = std::chrono::steady_clock::now();
        }
        const std::lock_guard<std::mutex> hold(self->observersLock_);
        // Nothing may leave a callback of the library: the session's thread throws it.
        try {
            for (const auto& observer : self->observers_) observer();
        } catch (...) {
            if (!self->observerFailure_) self->observerFailure_ = std::current_exception();
        }
    }
    const std::lock_guard<std::mutex> hold(self->lock_);
    if (event->kind == TRELK_EVENT_STATUS) {
        self->statuses_ += 1;
    } else if (event->kind == TRELK_EVENT_LINK_UP) {
        // Only noted: a session is up, its configuration down (the library reports it then).
        self->upSinceDown_ = true;
    } else {
        if (event->kind == TRELK_EVENT_LINK_DOWN) self->upSinceDown_ = false;
        self->events_.push_back(LinkEvent{event->kind, event->result, event->cause, event->axis, event->text});
    }
    self->changed_.notify_all();
}

bool LibraryExchange::WaitForStatus(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> held(lock_);
    changed_.wait_until(held, until, [&] { return statuses_ != statusesSeen_ || !events_.empty(); });
    const bool committed = statuses_ != statusesSeen_;
    statusesSeen_ = statuses_;
    return committed;
}

void LibraryExchange::WaitForEvent(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> held(lock_);
    changed_.wait_until(held, until, [&] { return !events_.empty(); });
}

std::optional<LinkEvent> LibraryExchange::TakeEvent() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (events_.empty()) return std::nullopt;
    LinkEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

std::string DisarmReason(const LinkEvent& event) {
    const std::string axis = event.axis >= 0 && event.axis < 8 ? std::string(1, AXIS_LETTERS[event.axis]) : "?";
    switch (event.cause) {
        case TRELK_CAUSE_FOLLOWING_ERROR:
            return "a following-error trip on axis " + axis;
        case TRELK_CAUSE_ESTOP:
            return "the E-stop";
        case TRELK_CAUSE_WATCHDOG:
            return "the controller's watchdog";
        case TRELK_CAUSE_LIMIT_SWITCH:
            return "a limit switch of axis " + axis;
        default:
            return "the controller itself";
    }
}

}  // namespace trelkctl
