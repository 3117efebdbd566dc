// The run-time binding of the test program to the motion library: bound by name at
// the first call, found through the current directory, and a missing library or
// export ends the program with a message that names it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

#include "sample/qt/api_binding.h"

using trelk::sample::ApiBinding;

namespace {

// Restores the current directory that a test changes.
class CurrentDirectory {
public:
    // The old path is saved in the initializer, before the body changes the directory.
    explicit CurrentDirectory(const QString& path) : saved_(QDir::currentPath()) { QDir::setCurrent(path); }
    // Objects nest: they are destroyed in reverse order, so an inner one returns to the directory
    // the outer one had set.
    ~CurrentDirectory() { QDir::setCurrent(saved_); }

private:
    QString saved_;
};

}  // namespace

TEST(SampleBinding, BindsEachExportAtItsFirstCallOnly) {
    ApiBinding api(QStringLiteral(TRELK_TEST_LIBRARY_PATH));
    EXPECT_FALSE(api.zelAPIGetVersion.bound());
    EXPECT_TRUE(api.LibraryPath().isEmpty()) << "the library is loaded before the first call";

    char version[8] = {};
    EXPECT_EQ(api.zelAPIGetVersion(version), RESULT_OK);
    EXPECT_STREQ(version, "1.01");
    EXPECT_TRUE(api.zelAPIGetVersion.bound());
    // Binding one export must leave the others unbound, even though the library is loaded by now.
    EXPECT_FALSE(api.zelAPIInitialize.bound());
    EXPECT_FALSE(api.zelStatusIsOnline.bound());

    // Starts at 7 so that the 0 below proves the call wrote the value.
    std::uint8_t online = 7;
    EXPECT_EQ(api.zelStatusIsOnline(&online), RESULT_OK);
    EXPECT_EQ(online, 0);
}

TEST(SampleBinding, FindsTheLibraryInTheCurrentDirectoryOfTheFirstCall) {
    ApiBinding api;  // made while another directory is current
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // Declared after the temporary directory, so the old current directory is restored before that
    // one is removed.
    CurrentDirectory inElsewhere(elsewhere.path());
    {
        CurrentDirectory besideTheLibrary(QStringLiteral(TRELK_TEST_LIBRARY_DIR));
        char version[8] = {};
        EXPECT_EQ(api.zelAPIGetVersion(version), RESULT_OK);
        EXPECT_STREQ(version, "1.01");
    }
    // Canonical paths resolve links and relative parts, so two spellings of the same file compare
    // equal.
    EXPECT_EQ(QFileInfo(api.LibraryPath()).canonicalFilePath(),
              QFileInfo(QDir(QStringLiteral(TRELK_TEST_LIBRARY_DIR)).filePath(QLatin1String(trelk::sample::LIBRARY_FILE)))
                  .canonicalFilePath());
}

TEST(SampleBindingDeathTest, WhatCannotBeFoundEndsTheProgramByName) {
    // In this style the child process runs the test again from its start up to the death
    // statement, so the directories and files set up here are created anew in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    {
        SCOPED_TRACE("no library in the program's folder");
        CurrentDirectory inEmpty(empty.path());
        ApiBinding api;
        // The binding happens at this first call, so the exit is expected here and not from the
        // constructor above.
        EXPECT_EXIT(api.zelAPIInitialize(), testing::ExitedWithCode(EXIT_FAILURE),
                    "library .*libTRELKMotionControlAPI\\.so was not found");
    }
    {
        SCOPED_TRACE("a file of the library's name that is no library");
        QTemporaryDir broken;
        ASSERT_TRUE(broken.isValid());
        QFile junk(QDir(broken.path()).filePath(QLatin1String(trelk::sample::LIBRARY_FILE)));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a shared library\n");
        // Closing writes out buffered text, so the loader meets a file with content that is no
        // library.
        junk.close();
        CurrentDirectory inBroken(broken.path());
        ApiBinding api;
        EXPECT_EXIT(api.zelAPIInitialize(), testing::ExitedWithCode(EXIT_FAILURE),
                    "library .*libTRELKMotionControlAPI\\.so could not be loaded");
    }
    {
        SCOPED_TRACE("a library without the export");
        ApiBinding api(QStringLiteral(TRELK_TEST_LIBRARY_PATH));
        // Resolve takes the name directly, because the binding has no member for a function that
        // does not exist. The library itself loads, so the message must name the function.
        EXPECT_EXIT(api.Resolve("zelCmdExecuteWarpJump"), testing::ExitedWithCode(EXIT_FAILURE),
                    "function zelCmdExecuteWarpJump was not found in the library .*TRELKMotionControlAPI");
    }
}
