#include "base/library.h"

namespace trelk {

Library& TheLibrary() {
    static Library library;
    return library;
}

ControllerState& State() { return TheLibrary().state; }

}  // namespace trelk
