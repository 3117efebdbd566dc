#pragma once
// Watches the library's console quit event (Ctrl-C and the other control events
// of the terminal) so that the program leaves its event loop when it fires.
#include <QObject>
#include <QSocketNotifier>

#include "sample/qt/api_binding.h"

namespace trelk::sample {

class ConsoleQuitWatcher : public QObject {
    Q_OBJECT

public:
    // Call after zelAPIOpenConsole: before it the library has no quit event.
    explicit ConsoleQuitWatcher(ApiBinding& api, QObject* parent = nullptr);

    bool watching() const { return notifier_ != nullptr; }

signals:
    void quitRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace trelk::sample
