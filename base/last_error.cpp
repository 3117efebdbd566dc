/*
 * Keeps the last failed call of a thread in an entry of its own. Begin opens a pending record, the
 * Note methods add details while the call runs, and the outermost End copies it to the last error
 * if the call failed. Last returns that record, and CopyError writes one into a caller's struct of
 * possibly smaller size. One mutex guards the entries.
 */
#include "base/last_error.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace trelk {

namespace {
void CopyText(char* to, std::size_t room, const char* from) { std::snprintf(to, room, "%s", from); }
}  // namespace

// Callers hold lock_ for as long as they use the reference, since another thread's call can add or
// erase entries.
ThreadErrors::Entry& ThreadErrors::Mine() {
    const std::thread::id me = std::this_thread::get_id();
    clock_ += 1;
    for (Entry& entry : entries_) {
        if (entry.thread == me) {
            entry.used = clock_;
            return entry;
        }
    }
    if (entries_.size() >= MAX_THREADS) {
        // Only an idle entry goes: a thread inside a call keeps its own.
        auto oldest = entries_.end();
        // With entries last used at 5 (inside a call), 7 and 9, the one at 7 goes, and that
        // thread's last error with it. If every thread is inside a call, none goes and the list
        // grows past MAX_THREADS.
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry)
            if (entry->depth == 0 && (oldest == entries_.end() || entry->used < oldest->used)) oldest = entry;
        if (oldest != entries_.end()) entries_.erase(oldest);
    }
    Entry fresh;
    fresh.thread = me;
    fresh.used = clock_;
    fresh.last.axis = fresh.last.port = -1;
    entries_.push_back(fresh);
    return entries_.back();
}

void ThreadErrors::Begin(const char* operation, CallSubject subject) {
    const std::lock_guard<std::mutex> hold(lock_);
    Entry& entry = Mine();
    // A nested call keeps the outer operation name and the details noted so far; it only refines
    // the axis or port when it supplies one that is not negative.
    if (entry.depth++ > 0) {
        if (subject.axis >= 0) entry.pending.axis = subject.axis;
        if (subject.port >= 0) entry.pending.port = subject.port;
        return;
    }
    entry.pending = TRELKError{};
    entry.pending.axis = subject.axis;
    entry.pending.port = subject.port;
    CopyText(entry.pending.operation, sizeof entry.pending.operation, operation);
}

void ThreadErrors::End(std::int32_t result) {
    const std::lock_guard<std::mutex> hold(lock_);
    Entry& entry = Mine();
    // An End without a Begin is ignored, and a nested End just lowers the depth. An inner failure
    // is therefore recorded only if the outermost call fails too, and a success leaves the earlier
    // error standing.
    if (entry.depth == 0 || --entry.depth > 0 || result == RESULT_OK) return;
    // Saved first, because the pending record that replaces last starts with a count of zero.
    const std::uint32_t failures = entry.last.failures + 1;
    entry.last = entry.pending;
    entry.last.result = result;
    entry.last.failures = failures;
}

void ThreadErrors::NoteText(const char* text) {
    const std::lock_guard<std::mutex> hold(lock_);
    Entry& entry = Mine();
    if (entry.depth > 0) CopyText(entry.pending.text, sizeof entry.pending.text, text);
}

void ThreadErrors::NoteControllerCode(std::uint32_t code) {
    const std::lock_guard<std::mutex> hold(lock_);
    Entry& entry = Mine();
    if (entry.depth == 0) return;
    entry.pending.controllerCode = code;
    // Tells a noted code of 0 from no code at all.
    entry.pending.hasControllerCode = 1;
}

void ThreadErrors::NoteSubject(CallSubject subject) {
    const std::lock_guard<std::mutex> hold(lock_);
    Entry& entry = Mine();
    if (entry.depth == 0) return;
    // Unlike a nested Begin, this overwrites both values, negative ones included.
    entry.pending.axis = subject.axis;
    entry.pending.port = subject.port;
}

TRELKError ThreadErrors::Last() const {
    const std::lock_guard<std::mutex> hold(lock_);
    const std::thread::id me = std::this_thread::get_id();
    for (const Entry& entry : entries_)
        if (entry.thread == me) return entry.last;
    // A thread without an entry gets an empty record, and asking does not create one.
    TRELKError none{};
    none.axis = none.port = -1;
    return none;
}

std::int32_t CopyError(const TRELKError& record, TRELKError* caller) {
    // The caller's struct may lie at any address: read and written byte for byte.
    unsigned char* const bytes = reinterpret_cast<unsigned char*>(caller);
    std::uint32_t offered = 0;
    std::memcpy(&offered, bytes + offsetof(TRELKError, size), sizeof offered);
    // The caller must fill in size beforehand; one too small to reach controllerCode is refused
    // with nothing written.
    if (offered < offsetof(TRELKError, controllerCode)) return RESULT_INVALID_ARGUMENT;
    TRELKError report = record;
    // Whole members only: each ends at one of these offsets.
    constexpr std::size_t ENDS[] = {offsetof(TRELKError, controllerCode), offsetof(TRELKError, hasControllerCode),
                                    offsetof(TRELKError, axis),           offsetof(TRELKError, port),
                                    offsetof(TRELKError, failures),       offsetof(TRELKError, operation),
                                    offsetof(TRELKError, text),           sizeof(TRELKError)};
    std::size_t written = 0;
    // Keeps the largest end that fits: a size that stops partway through port yields everything up
    // to and including axis.
    for (const std::size_t end : ENDS)
        if (end <= offered) written = end;
    // Tells the caller how many bytes were really filled, which can be fewer than it offered.
    report.size = static_cast<std::uint32_t>(written);
    // A cut text member still ends in a terminator.
    std::memcpy(bytes, &report, written);
    return RESULT_OK;
}

}  // namespace trelk
