/*
 * Wires each context to the claims record and console the process shares; both statics are
 * complete before TheLibrary's own, so they outlive it.
 */
#include "base/library.h"

#include <utility>

namespace trelk {

Library::Library(std::string label) : notifier(std::move(label), &TheProcessConsole()) {
    state.link.claims = &ProcessControllerClaims();
}

ControllerClaims& ProcessControllerClaims() {
    static ControllerClaims claims;
    return claims;
}

ProcessConsole& TheProcessConsole() {
    static ProcessConsole console;
    return console;
}

Library& TheLibrary() {
    static Library library;
    return library;
}

}  // namespace trelk
