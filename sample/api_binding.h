#pragma once
// The test program's binding to the motion library: every export is looked up
// by name in the library file the first time the program calls it, so nothing
// of the library is linked into the program.
#include <QLibrary>
#include <QString>

#include <functional>

#include "TRELKMotionControlAPI.h"

namespace trelk::sample {

// The library's file as the build places it beside the program.
inline constexpr const char* LIBRARY_FILE = "libTRELKMotionControlAPI.so";

class ApiBinding;

// One export, bound at its first call. The signature is the public header's, so
// a call through the binding is checked against the library's declaration.
template <typename Signature>
class BoundExport;

template <typename Result, typename... Args>
class BoundExport<Result(Args...)> {
public:
    BoundExport(ApiBinding& binding, const char* name) : binding_(binding), name_(name) {}
    BoundExport(const BoundExport&) = delete;
    BoundExport& operator=(const BoundExport&) = delete;

    Result operator()(Args... args);
    bool bound() const { return function_ != nullptr; }

private:
    ApiBinding& binding_;
    const char* name_;
    Result (*function_)(Args...) = nullptr;
};

class ApiBinding {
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
    QFunctionPointer Resolve(const char* exportName);

    // The library file in use (empty until the first call when no path was given).
    QString LibraryPath() const { return library_.fileName(); }

#define TRELK_SAMPLE_EXPORT(name) BoundExport<decltype(::name)> name{*this, #name}
    TRELK_SAMPLE_EXPORT(zelAPIInitialize);
    TRELK_SAMPLE_EXPORT(zelAPIDispose);
    TRELK_SAMPLE_EXPORT(zelAPIGetVersion);
    TRELK_SAMPLE_EXPORT(zelAPIOpenConsole);
    TRELK_SAMPLE_EXPORT(zelAPIGetConsoleQuitEvent);
    TRELK_SAMPLE_EXPORT(zelAPIGetLastNotification);
    TRELK_SAMPLE_EXPORT(zelAPILoadXMLConfig);
    TRELK_SAMPLE_EXPORT(zelAPIDownloadConfig);
    TRELK_SAMPLE_EXPORT(zelAPIConnect);
    TRELK_SAMPLE_EXPORT(zelAPIDisconnect);
    TRELK_SAMPLE_EXPORT(zelCmdArm);
    TRELK_SAMPLE_EXPORT(zelCmdDisarm);
    TRELK_SAMPLE_EXPORT(zelCmdDataExchange);
    TRELK_SAMPLE_EXPORT(zelCmdExecuteMove);
    TRELK_SAMPLE_EXPORT(zelCmdCancelMove);
    TRELK_SAMPLE_EXPORT(zelCmdExecuteHoming);
    TRELK_SAMPLE_EXPORT(zelCmdSetDACOutput);
    TRELK_SAMPLE_EXPORT(zelCmdSetDigitalOutput);
    TRELK_SAMPLE_EXPORT(zelCmdClearAxisPosition);
    TRELK_SAMPLE_EXPORT(zelCmdClearEncoderCounts);
    TRELK_SAMPLE_EXPORT(zelStatusIsOnline);
    TRELK_SAMPLE_EXPORT(zelStatusIsArmed);
    TRELK_SAMPLE_EXPORT(zelStatusGetSerial);
    TRELK_SAMPLE_EXPORT(zelStatusGetFollowError);
    TRELK_SAMPLE_EXPORT(zelStatusGetFollowErrorBits);
    TRELK_SAMPLE_EXPORT(zelStatusIsHomeFound);
    TRELK_SAMPLE_EXPORT(zelStatusIsMoving);
    TRELK_SAMPLE_EXPORT(zelStatusGetAxisPosition);
    TRELK_SAMPLE_EXPORT(zelStatusIsMotionDone);
    TRELK_SAMPLE_EXPORT(zelStatusGetMotionSequenceID);
    TRELK_SAMPLE_EXPORT(zelStatusGetEncoderCounts);
    TRELK_SAMPLE_EXPORT(zelStatusGetDigitalInput);
    TRELK_SAMPLE_EXPORT(zelStatusGetDigitalOutput);
#undef TRELK_SAMPLE_EXPORT

private:
    [[noreturn]] void Fail(const QString& missing);

    QString requestedPath_;
    QLibrary library_;
    FailureHandler failureHandler_;
};

template <typename Result, typename... Args>
Result BoundExport<Result(Args...)>::operator()(Args... args) {
    if (!function_) {
        // Every export has exactly the type of its declaration in the public header.
        function_ = reinterpret_cast<Result (*)(Args...)>(binding_.Resolve(name_));
    }
    return function_(args...);
}

}  // namespace trelk::sample
