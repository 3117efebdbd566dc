#include "sample/qt/api_binding.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace trelk::sample {

namespace {

// A message box needs a running widget application on a real display.
bool CanShowMessageBox() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void ReportAndExit(const QString& missing) {
    const QString text = QStringLiteral("TRELKMotionAPI_Sample cannot run: %1").arg(missing);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (CanShowMessageBox()) QMessageBox::critical(nullptr, QStringLiteral("TRELK Motion API TestApp"), text);
    std::exit(EXIT_FAILURE);
}

}  // namespace

ApiBinding::ApiBinding(QString libraryPath)
    : Exports(static_cast<ExportResolver&>(*this)), requestedPath_(std::move(libraryPath)), failureHandler_(ReportAndExit) {}

void ApiBinding::SetFailureHandler(FailureHandler handler) {
    failureHandler_ = handler ? std::move(handler) : FailureHandler(ReportAndExit);
}

FunctionAddress ApiBinding::Resolve(const char* exportName) {
    if (!library_.isLoaded()) {
        // The library is looked up beside the program only now, at the first call,
        // so that the program has made its own folder the current one.
        const QString path = requestedPath_.isEmpty() ? QDir::current().absoluteFilePath(QLatin1String(LIBRARY_FILE))
                                                      : requestedPath_;
        if (!QFileInfo::exists(path)) Fail(QStringLiteral("the library %1 was not found").arg(path));
        library_.setFileName(path);
        if (!library_.load()) {
            Fail(QStringLiteral("the library %1 could not be loaded (%2)").arg(path, library_.errorString()));
        }
    }
    const QFunctionPointer function = library_.resolve(exportName);
    if (function == nullptr) {
        Fail(QStringLiteral("the function %1 was not found in the library %2")
                 .arg(QLatin1String(exportName), library_.fileName()));
    }
    return function;
}

void ApiBinding::Fail(const QString& missing) {
    failureHandler_(missing);
    // A handler that returns would leave the caller without a function to call.
    std::abort();
}

}  // namespace trelk::sample
