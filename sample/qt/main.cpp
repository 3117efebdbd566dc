// TRELKMotionAPI_Sample: the test program of the motion library. It loads the
// configuration beside it, connects by itself and drives one controller.
#include <QApplication>
#include <QStyleFactory>

#include "sample/qt/api_binding.h"
#include "sample/qt/console_quit_watcher.h"
#include "sample/qt/form1.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // The library beside the program, bound export by export at first use.
    trelk::sample::ApiBinding api;
    trelk::sample::Form1 form(api, QCoreApplication::applicationDirPath());
    form.Start();
    trelk::sample::ConsoleQuitWatcher quitWatcher(api);
    QObject::connect(&quitWatcher, &trelk::sample::ConsoleQuitWatcher::quitRequested, &application,
                     &QCoreApplication::quit);
    form.show();
    return QApplication::exec();
}
