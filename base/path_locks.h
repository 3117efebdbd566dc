#pragma once
// The two paths into the library and their locks.
//
// Command path: commands, connection, download, configuration, initialise and
// dispose. They hold commandLock for their whole call, so they run one after
// another, and exchangeLock as well, except while they wait for the controller
// (an acknowledgement, a prescribed pause, a discovery poll): ExchangeRelease.
// Exchange path: the data exchange, the status queries and the digital output
// request. They hold exchangeLock for their whole call and never commandLock, so
// a command waiting for its answer never holds them up.
// exchangeLock guards all of ControllerState; notificationLock guards the ring
// and the console and is held only inside a post, a read or a console change.
//
// Order: commandLock -> exchangeLock -> notificationLock. A thread takes them in
// this order only, and lets exchangeLock go only while it holds no
// notificationLock, so no two threads can wait for each other.
#include <mutex>

#include "base/link_record.h"

namespace trelk {

// Marks the calling thread as the command path holding the exchange lock, for the
// scope of one command export.
class CommandPathHold {
public:
    CommandPathHold(std::unique_lock<std::mutex>& exchangeLock, LinkRecord& link);
    ~CommandPathHold();
    CommandPathHold(const CommandPathHold&) = delete;
    CommandPathHold& operator=(const CommandPathHold&) = delete;

private:
    std::unique_lock<std::mutex>& exchangeLock_;
    LinkRecord& link_;
    CommandPathHold* outer_;
    friend class ExchangeRelease;
};

// For its scope, lets the exchange path run while the command path waits for the
// controller: the exchange lock is let go and link.commandWaiting is set, so that
// a disconnection in the meantime keeps the command endpoint for the waiting
// command (see DisconnectController). Inside the scope only the wait itself runs:
// nothing of ControllerState is touched. On any other thread (the exchange path,
// a test calling the operations directly) it does nothing.
class ExchangeRelease {
public:
    ExchangeRelease();
    ~ExchangeRelease();
    ExchangeRelease(const ExchangeRelease&) = delete;
    ExchangeRelease& operator=(const ExchangeRelease&) = delete;

private:
    CommandPathHold* hold_;
};

// The library as it was with one lock: the command path keeps the exchange lock
// through its waits, so every call waits for a command's answer. Only the benchmark
// that compares both sets it, before any thread calls the library; no export
// reaches it.
void KeepExchangeLockThroughCommandWaits(bool keep);

}  // namespace trelk
