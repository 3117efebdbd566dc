#pragma once
// Windows console control events as tests drive them: the system delivers them
// on a thread of its own, which a test stands in for by calling the handler.
#include <cstdint>

namespace trelk::platform::win32 {

// Calls the library's console control handler with an event type (CTRL_C_EVENT 0,
// CTRL_BREAK_EVENT 1, CTRL_CLOSE_EVENT 2, CTRL_LOGOFF_EVENT 5, CTRL_SHUTDOWN_EVENT 6)
// as the system would; returns what the handler answers (true: handled).
bool DeliverControlEvent(std::uint32_t event);

// Takes a quit message from the calling thread's message queue, waiting at most
// timeoutMilliseconds for one; false when none came.
bool TakeQuitMessage(unsigned timeoutMilliseconds);

}  // namespace trelk::platform::win32
