/*
 * Asks Winsock for the IPv4 interfaces through a short-lived UDP socket and copies out what
 * ListAdapters compares with its last reading.
 */
#include "platform/win32/interface_list.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win32/startup.h"

namespace trelk::platform::win32 {

namespace {
// With more interfaces than this the query fails instead of cutting the list short, and
// ListAdapters then reads the full adapter list on every call.
constexpr int MOST_INTERFACES = 64;
}  // namespace

bool ReadInterfaceList(std::vector<InterfaceEntry>& entries) {
    StartSocketLayer();
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) return false;
    INTERFACE_INFO list[MOST_INTERFACES];
    DWORD bytes = 0;
    const int result =
        ::WSAIoctl(socket, SIO_GET_INTERFACE_LIST, nullptr, 0, list, sizeof list, &bytes, nullptr, nullptr);
    ::closesocket(socket);
    if (result != 0) return false;
    entries.clear();
    // The system reports bytes, not entries: at 76 bytes each, 152 bytes are two interfaces.
    for (DWORD index = 0; index < bytes / sizeof list[0]; ++index) {
        entries.push_back(InterfaceEntry{list[index].iiAddress.AddressIn.sin_addr.s_addr,
                                         list[index].iiNetmask.AddressIn.sin_addr.s_addr,
                                         static_cast<std::uint32_t>(list[index].iiFlags)});
    }
    return true;
}

}  // namespace trelk::platform::win32
