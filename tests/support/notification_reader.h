#pragma once
// Reading the library's notifications back in tests.
#include <string>
#include <vector>

namespace trelk::test {

// Every unread notification, oldest first; the ring is left empty.
std::vector<std::string> DrainNotifications();

// The newest unread notification ("" when none), consumed.
std::string LastNotification();

}  // namespace trelk::test
