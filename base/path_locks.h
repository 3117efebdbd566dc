#pragma once
// The two paths into one context and their locks.
//
// Command path: commands, connection, download, configuration, initialise and
// dispose. They hold commandLock for their whole call, so they run one after
// another, and exchangeLock as well, except while they wait for the controller
// (an acknowledgement, a prescribed pause, a discovery poll). Every operation
// that waits so takes an ExchangeHandOff from its export shim (a parameter named
// handOff everywhere) and opens a LetExchangeRun() scope around the wait: what
// may change meanwhile is visible where it is called.
// Exchange path: the data exchange, the status queries and the digital output
// request. They hold exchangeLock for their whole call and never commandLock, so
// a command waiting for its answer never holds them up.
// exchangeLock guards all of the context's ControllerState; its notifier's lock
// guards its ring and is held only inside a post or a read; the console's lock
// (one per process) only inside a console write or change.
//
// Order: commandLock -> exchangeLock -> notifier lock -> console lock. A thread
// takes them in this order only, and lets exchangeLock go only while it holds
// neither of the last two, so no two threads can wait for each other. Locks of
// two contexts are never held together; the process's controller claims
// (base/controller_claims.h) and the registry of contexts have locks of their own,
// held only inside one of their calls and with no other lock taken there.
#include <mutex>

#include "base/link_record.h"

namespace trelk {

// The command path's hold of the exchange lock, made by a command export's shim
// for one call. An operation that waits for the controller opens a scope from it
// for the wait: the exchange lock is let go and link.commandWaiting set, so that
// a disconnection in the meantime keeps the command endpoint for the waiting
// command (see DisconnectController). Inside the scope only the wait itself
// runs: nothing of ControllerState is touched, and the records the operation
// holds may have changed when the scope ends. Made without arguments it holds
// nothing and lets nothing go (a caller outside any command path, as a test
// calling the operations directly).
class ExchangeHandOff {
public:
    ExchangeHandOff() = default;
    ExchangeHandOff(std::unique_lock<std::mutex>& exchangeLock, LinkRecord& link)
        : exchangeLock_(&exchangeLock), link_(&link) {}
    ExchangeHandOff(const ExchangeHandOff&) = delete;
    ExchangeHandOff& operator=(const ExchangeHandOff&) = delete;

    class [[nodiscard]] Scope {
    public:
        explicit Scope(ExchangeHandOff& handOff);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ExchangeHandOff* released_;
    };

    // While the returned scope lives, the exchange path of this context runs.
    Scope LetExchangeRun() { return Scope(*this); }

private:
    std::unique_lock<std::mutex>* exchangeLock_ = nullptr;
    LinkRecord* link_ = nullptr;
};

}  // namespace trelk
