#pragma once
// The typed record of a context's last failed call, one per calling thread: what
// zelxAPIGetLastError reads. A call opens a RecordedCall; what it posts and the
// controller's refusal code it meets are noted for the thread while it runs, and
// kept when the call ends with a failure. A success leaves the record as it was.
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "TRELKMotionControlAPI.h"

namespace trelk {

// The axis or port a call concerned (-1: none), given by its export shim.
struct CallSubject {
    std::int32_t axis = -1;
    std::int32_t port = -1;
};

class ThreadErrors {
public:
    // A call of this thread begins; a call made inside another (a twin and the
    // operation it runs) belongs to the outer one, whose name is kept.
    void Begin(const char* operation, CallSubject subject);
    // The call ends with result: a failure is kept as this thread's last.
    void End(std::int32_t result);
    // What the running call of this thread met; nothing when no call runs.
    void NoteText(const char* text);
    void NoteControllerCode(std::uint32_t code);
    void NoteSubject(CallSubject subject);
    // This thread's last failure (result RESULT_OK, all else empty, when none).
    TRELKError Last() const;

private:
    struct Entry {
        std::thread::id thread;
        unsigned depth = 0;
        std::uint64_t used = 0;
        TRELKError pending{};
        TRELKError last{};
    };
    Entry& Mine();  // with lock_ held
    // Threads that ended leave their entry; past this many the longest unused goes.
    static constexpr std::size_t MAX_THREADS = 64;
    mutable std::mutex lock_;  // held only inside one of these calls
    std::vector<Entry> entries_;
    std::uint64_t clock_ = 0;
};

// The scope of one recorded call.
class RecordedCall {
public:
    RecordedCall(ThreadErrors& errors, const char* operation, CallSubject subject = {}) : errors_(errors) {
        errors_.Begin(operation, subject);
    }
    ~RecordedCall() { errors_.End(result_); }
    RecordedCall(const RecordedCall&) = delete;
    RecordedCall& operator=(const RecordedCall&) = delete;
    std::int32_t Finish(std::int32_t result) {
        result_ = result;
        return result;
    }

private:
    ThreadErrors& errors_;
    std::int32_t result_ = RESULT_OK;
};

// Copies the record into the caller's struct, whole members up to its size.
// RESULT_INVALID_ARGUMENT when that size is below the first two members.
std::int32_t CopyError(const TRELKError& record, TRELKError* caller);

}  // namespace trelk
