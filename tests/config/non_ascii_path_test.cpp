// Configuration files whose path holds characters beyond ASCII, loaded by both
// exports: the UTF-8 load takes any name on every system; the narrow load takes
// the system's own narrow name (Windows: the ANSI code page, in which a character
// it lacks cannot be written; Linux: the name's bytes).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "TRELKMotionControlAPI.h"
#include "tests/config/config_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::u8string& text) { return std::string(text.begin(), text.end()); }

// The path as the narrow load must be given it, or nothing when the system's
// narrow encoding cannot write it.
std::optional<std::string> NarrowName(const fs::path& path) {
#ifdef _WIN32
    const std::wstring wide = path.wstring();
    BOOL lacking = FALSE;
    const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr,
                                             &lacking);
    if (length <= 0 || lacking) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, narrow.data(), length, nullptr, nullptr);
    narrow.pop_back();
    return narrow;
#else
    return path.string();
#endif
}

// The name as the library's notifications carry it.
std::string AsNotified(const fs::path& path) {
#ifdef _WIN32
    const std::wstring wide = path.wstring();
    const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, "?", nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text.data(), length, "?", nullptr);
    text.pop_back();
    return text;
#else
    return path.string();
#endif
}

std::string NewestNotification() {
    char text[1024];
    std::int32_t length = 0;
    zelAPIGetLastNotification(text, &length);
    std::string newest(text, static_cast<std::size_t>(length > 0 ? length : 0));
    while (length > 0) zelAPIGetLastNotification(text, &length);  // the older ones are not this load's
    return newest;
}

TEST(NonAsciiPath, BothLoadsTakeTheNameAsTheyReadIt) {
    const trelk::test::ConfigFolder folder;
    const char8_t* const names[] = {
        u8"Zoë",             // in the Western code pages
        u8"Łódź",            // Central European
        u8"Жуков",           // Cyrillic
        u8"日本語のフォルダ",  // beyond every single-byte code page
        u8"emoji 🙂",        // beyond the basic plane (two UTF-16 units)
        u8"a b'c",           // ASCII, for comparison
    };
    ASSERT_EQ(zelAPIInitialize(), RESULT_OK);
    for (const char8_t* name : names) {
        const fs::path file = folder.Path() / fs::path(std::u8string(name)) / "trelkConfig.xml";
        SCOPED_TRACE(Bytes(file.u8string()));
        fs::create_directories(file.parent_path());
        fs::copy_file(TRELK_SAMPLE_CONFIG, file);
        const std::string expected = "XML Configuration Loaded (" + AsNotified(file) + ")";

        const std::string utf8 = Bytes(file.u8string());
        EXPECT_EQ(zelAPILoadXMLConfigUTF8(utf8.c_str()), RESULT_OK) << NewestNotification();
        EXPECT_EQ(NewestNotification(), expected);

        TRELKContext* context = nullptr;
        ASSERT_EQ(zelxAPIContextCreate(&context), RESULT_OK);
        EXPECT_EQ(zelxAPILoadXMLConfigUTF8(context, utf8.c_str()), RESULT_OK);
        EXPECT_EQ(zelxAPIContextDestroy(context), RESULT_OK);

        const std::optional<std::string> narrow = NarrowName(file);
        if (narrow) {
            EXPECT_EQ(zelAPILoadXMLConfig(narrow->c_str()), RESULT_OK) << NewestNotification();
            EXPECT_EQ(NewestNotification(), expected);
        } else {
            // The nearest the narrow encoding has is another name.
            EXPECT_EQ(zelAPILoadXMLConfig(AsNotified(file).c_str()), RESULT_CONFIG_ERROR);
            NewestNotification();
        }
    }
}

TEST(NonAsciiPath, BytesThatAreNotUtf8) {
    const trelk::test::ConfigFolder folder;
    const std::string path = folder.Path().string() + "/caf\xE9.xml";  // Latin-1 "café"
    ASSERT_EQ(zelAPIInitialize(), RESULT_OK);
#ifdef _WIN32
    // No Windows name is written so; the load says why rather than "not found".
    EXPECT_EQ(zelAPILoadXMLConfigUTF8(path.c_str()), RESULT_CONFIG_ERROR);
    EXPECT_NE(NewestNotification().find("': its name is not valid UTF-8"), std::string::npos);
#else
    // A POSIX name is bytes, whichever load is given them.
    fs::copy_file(TRELK_SAMPLE_CONFIG, path);
    EXPECT_EQ(zelAPILoadXMLConfigUTF8(path.c_str()), RESULT_OK) << NewestNotification();
    EXPECT_EQ(zelAPILoadXMLConfig(path.c_str()), RESULT_OK) << NewestNotification();
#endif
}

TEST(NonAsciiPath, NullPathIsRefused) {
    EXPECT_EQ(zelAPILoadXMLConfigUTF8(nullptr), RESULT_INVALID_ARGUMENT);
    EXPECT_NE(NewestNotification().find("zelAPILoadXMLConfigUTF8"), std::string::npos);
}

}  // namespace
