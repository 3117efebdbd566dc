#pragma once
// The Qt program's binding to the motion library: the export table of the form's
// logic, with each export looked up by name in the library file at its first call.
#include <QLibrary>
#include <QString>

#include <functional>

#include "sample/form/exports.h"

namespace trelk::sample {

// The library's file as the build places it beside the program.
inline constexpr const char* LIBRARY_FILE = "libTRELKMotionControlAPI.so";

class ApiBinding final : public ExportResolver, public Exports {
public:
    // Called with a text naming what could not be found. It must not return;
    // the default one reports on stderr (and in a message box where there is a
    // display) and ends the program.
    using FailureHandler = std::function<void(const QString& missing)>;

    // libraryPath empty: LIBRARY_FILE in the current directory as it is at the
    // first call (the program makes its own folder current before that).
    explicit ApiBinding(QString libraryPath = {});
    ApiBinding(const ApiBinding&) = delete;
    ApiBinding& operator=(const ApiBinding&) = delete;

    void SetFailureHandler(FailureHandler handler);

    // The named export of the library, loading the library if it is not yet loaded.
    FunctionAddress Resolve(const char* exportName) override;

    // The library file in use (empty until the first call when no path was given).
    QString LibraryPath() const { return library_.fileName(); }

private:
    [[noreturn]] void Fail(const QString& missing);

    QString requestedPath_;
    QLibrary library_;
    FailureHandler failureHandler_;
};

}  // namespace trelk::sample
