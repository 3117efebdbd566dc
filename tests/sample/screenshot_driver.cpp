// Shows Form1 as a user sees it: the program's folder (library and example
// configuration) against a simulated controller, connected, armed, X moved to
// 25.4, some inputs and one output on; then saves the window as a picture.
// Usage: trelk_sample_screenshot <picture.png>   (run inside a private network)
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

#include "sample/qt/api_binding.h"
#include "sample/qt/form1.h"
#include "sim/simulator.h"

using namespace trelk::sample;

namespace {

// One step of the demonstration: done() says when it has happened, act() makes the next one start.
struct Step {
    const char* what;
    std::function<bool()> done;
    std::function<void()> act;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);

    trelk::sim::Simulator simulator;
    if (!simulator.Start()) {
        std::fprintf(stderr, "the simulated controller could not bind its ports\n");
        return 1;
    }
    // The program's own folder in the build: the library and trelkConfig.xml lie there.
    ApiBinding api;
    Form1 form(api, QStringLiteral(TRELK_TEST_LIBRARY_DIR));
    form.Start();
    form.show();

    auto text = [&](const char* name) { return form.findChild<QWidget*>(QLatin1String(name))->property("text").toString(); };
    auto* outputs = form.findChild<IndicatorGroup*>(QStringLiteral("digitalOutputLED"));
    auto* inputs = form.findChild<IndicatorGroup*>(QStringLiteral("digitalInputLED"));
    auto click = [&](const char* name) { QTest::mouseClick(form.findChild<QWidget*>(QLatin1String(name)), Qt::LeftButton); };

    const std::vector<Step> steps = {
        {"connect", [&] { return text("serialLabel") == QStringLiteral("Serial: a1b2c3") && inputs->Color(0) == CLEAR_COLOR; },
         [&] { click("armButton"); }},
        {"arm", [&] { return outputs->Color(0) == SET_COLOR; },
         [&] {
             form.findChild<QLineEdit*>(QStringLiteral("positionTextbox"))->setText(QStringLiteral("25.4"));
             form.findChild<QLineEdit*>(QStringLiteral("speedTextbox"))->setText(QStringLiteral("3000"));
             form.findChild<QLineEdit*>(QStringLiteral("accelTextbox"))->setText(QStringLiteral("500"));
             click("executeMotionButton");
             simulator.SetDigitalInputs(0x0C03u | 1u << 6, 0);
             QTest::mouseClick(outputs->box(4), Qt::LeftButton);
         }},
        // Captured once X stands at its target and Execute can be used again.
        {"move X",
         [&] {
             return text("xPosTextbox") == QStringLiteral("25.4") && outputs->Color(4) == SET_COLOR &&
                    form.findChild<QWidget*>(QStringLiteral("executeMotionButton"))->isEnabled();
         },
         [] {}},
    };

    std::size_t current = 0;
    int exitCode = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (current < steps.size() && steps[current].done()) {
            steps[current].act();
            ++current;
        }
        if (current == steps.size()) {
            poll.stop();
            form.findChild<QLineEdit*>(QStringLiteral("positionTextbox"))->deselect();
            if (!form.grab().save(picture)) {
                std::fprintf(stderr, "could not save %s\n", argv[1]);
                exitCode = 1;
            }
            QCoreApplication::quit();
        }
    });
    poll.start(20);
    QTimer::singleShot(30000, [&] {
        std::fprintf(stderr, "gave up waiting for the step \"%s\"\n", steps[current].what);
        exitCode = 1;
        QCoreApplication::quit();
    });
    QApplication::exec();
    simulator.Stop();
    return exitCode;
}
