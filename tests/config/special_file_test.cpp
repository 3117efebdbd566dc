// Paths that name something other than a configuration-sized regular file: a
// load must neither block on it nor read it into memory without end.
#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TRELKMotionControlAPI.h"
#include "config/xml_file.h"
#include "tests/config/config_files.h"
#include "tests/support/notification_reader.h"

using trelk::test::ConfigFolder;
using trelk::test::LastNotification;

namespace {

#if defined(_WIN32)

// Opening a pipe or a device on Windows never waits and reading NUL ends at once,
// so the load runs here; what matters is that neither counts as a file.
TEST(SpecialFileTest, PipeAndDeviceAreRefused) {
    const std::string pipe = "\\\\.\\pipe\\trelk-special-file-" + std::to_string(GetCurrentProcessId());
    // An instance waiting for a client: opening the name connects to it.
    const HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const std::string cases[] = {pipe, "NUL"};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        zelAPIInitialize();
        EXPECT_EQ(zelAPILoadXMLConfig(path.c_str()), RESULT_CONFIG_ERROR);
        EXPECT_EQ(LastNotification(), "ERROR: Load XML Config Failed. Unable to load XML configuration file '" + path +
                                          "': it is not a regular file");
    }
    CloseHandle(server);
}

#else

// Runs the load in a child that an alarm ends if the open blocks and whose
// address space is capped so that an endless read fails instead of eating the
// machine (the sanitizers reserve too much address space for such a cap).
[[noreturn]] void LoadInBoundedChild(const std::string& path) {
    alarm(10);
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit cap{2ul << 30, 2ul << 30};
    setrlimit(RLIMIT_AS, &cap);
#endif
    zelAPIInitialize();
    const int32_t result = zelAPILoadXMLConfig(path.c_str());
    std::fprintf(stderr, "%s\n", LastNotification().c_str());
    std::_Exit(result);
}

std::string Refused(const std::string& path, const std::string& reason) {
    return "ERROR: Load XML Config Failed\\. Unable to load XML configuration file '" + path + "': " + reason;
}

TEST(SpecialFileTest, FifoAndDeviceAreRefusedWithoutBlocking) {
    ConfigFolder folder;
    const std::string fifo = (folder.Path() / "config.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string cases[] = {fifo, "/dev/zero"};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_EXIT(LoadInBoundedChild(path), testing::ExitedWithCode(RESULT_CONFIG_ERROR),
                    Refused(path, "it is not a regular file"));
    }
}

#endif

TEST(SpecialFileTest, FileLargerThanTheCapIsRefused) {
    ConfigFolder folder;
    const std::string path = folder.Write("huge.xml", "<TRELKConfig>");
    std::filesystem::resize_file(path, trelk::CXMLFile::MAX_FILE_BYTES + 1);
    zelAPIInitialize();
    EXPECT_EQ(zelAPILoadXMLConfig(path.c_str()), RESULT_CONFIG_ERROR);
    EXPECT_EQ(LastNotification(), "ERROR: Load XML Config Failed. Unable to load XML configuration file '" + path +
                                      "': it is larger than 64 MiB");
}

}  // namespace
