// The Win32 test window at a larger scale than 96 pixels per inch (150 %, 144 per
// inch, as a user sets it): the program tells Windows in its manifest that it
// scales itself, so its client area and every control are the layout's twips at
// 144 pixels per inch (10 twips to the pixel), not a 96-per-inch window enlarged.
// The scale is the user's setting in the registry, which a program reads when it
// starts; the test sets it for the one program and puts it back.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "tests/sample/win32/window_fixture.h"

using namespace trelk::sample;
using namespace trelk::sample::win32::test;

namespace {

constexpr DWORD LARGER_DPI = 144;

// The user's pixels per inch in the registry while it lives; the one before after.
class UserDpi {
public:
    explicit UserDpi(DWORD dpi) {
        RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key_, nullptr);
        DWORD value = 0, size = sizeof value, type = 0;
        if (RegQueryValueExA(key_, "LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD) {
            before_ = value;
        }
        RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~UserDpi() {
        if (before_) {
            RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*before_), sizeof *before_);
        } else {
            RegDeleteValueA(key_, "LogPixels");
        }
        RegCloseKey(key_);
    }
    UserDpi(const UserDpi&) = delete;
    UserDpi& operator=(const UserDpi&) = delete;

private:
    HKEY key_ = nullptr;
    std::optional<DWORD> before_;
};

int AtLargerDpi(int twips) { return MulDiv(twips, LARGER_DPI, 1440); }

}  // namespace

TEST(Win32WindowScale, AtOneAndAHalfTimesTheLayoutIsScaledByTheWindowItself) {
    const UserDpi larger(LARGER_DPI);
    const std::filesystem::path folder = ProgramFolder(TRELK_TEST_CONFIGURATION);
    RemoteWindow window;
    ASSERT_TRUE(window.Start(ProgramIn(folder).string()));
    RECT client;
    ASSERT_TRUE(GetClientRect(window.Window(), &client));
    EXPECT_EQ(client.right, AtLargerDpi(WINDOW_WIDTH_TWIPS));
    EXPECT_EQ(client.bottom, AtLargerDpi(WINDOW_HEIGHT_TWIPS));
    // A control laid out at the top level: the Position box.
    const LayoutRow& row = LayoutOf(Control::positionTextbox);
    RECT place;
    GetWindowRect(window.Child(Control::positionTextbox), &place);
    MapWindowPoints(HWND_DESKTOP, window.Window(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, AtLargerDpi(row.place.left));
    EXPECT_EQ(place.top, AtLargerDpi(row.place.top));
    EXPECT_EQ(place.right - place.left, AtLargerDpi(row.place.width));
    EXPECT_TRUE(window.Terminate());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
