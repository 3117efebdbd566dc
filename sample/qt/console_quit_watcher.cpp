/*
 * Turns the library's quit event into a Qt signal through a socket notifier.
 */
#include "sample/qt/console_quit_watcher.h"

namespace trelk::sample {

ConsoleQuitWatcher::ConsoleQuitWatcher(ApiBinding& api, QObject* parent) : QObject(parent) {
    std::int32_t quitEvent = -1;
    api.zelAPIGetConsoleQuitEvent(&quitEvent);
    // A value still negative means no event: watching() then stays false.
    if (quitEvent < 0) return;
    notifier_ = new QSocketNotifier(quitEvent, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        // The event stays readable; one quit is enough.
        notifier_->setEnabled(false);
        emit quitRequested();
    });
}

}  // namespace trelk::sample
