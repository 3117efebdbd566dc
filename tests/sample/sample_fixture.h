#pragma once
// The test program's window on the real motion library, for tests that drive it
// through its controls and its timer tick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>

#include "sample/qt/api_binding.h"
#include "sample/qt/form1.h"
#include "sample/qt/indicator_group.h"

namespace trelk::sample::test {

// One widget application for the whole test process, on the offscreen platform
// unless the caller chose another one.
inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "trelk_sample_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = [] {
        auto* made = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        return made;
    }();
    return *application;
}

class SampleWindow : public testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override { form.reset(); }

    // Puts a configuration file beside the program, as the build does.
    void PlaceConfiguration(const QString& source = QStringLiteral(TRELK_TEST_CONFIGURATION)) {
        ASSERT_TRUE(QFile::copy(source, folder.filePath(QLatin1String(CONFIGURATION_FILE))));
    }

    // The window made and started; Timer1 is stopped so that the test ticks it.
    void StartWindow() {
        api = std::make_unique<ApiBinding>(QStringLiteral(TRELK_TEST_LIBRARY_PATH));
        form = std::make_unique<Form1>(*api, folder.path());
        form->Start();
        QTimer* timer = Find<QTimer>("Timer1");
        ASSERT_TRUE(timer->isActive());
        ASSERT_EQ(timer->interval(), 10);
        timer->stop();
    }

    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            form->Timer1Tick();
            QCoreApplication::processEvents();
        }
    }

    // Ticks at the timer's own pace until condition holds; false when it did not
    // within the timeout. The pace matters: the library tells a moving axis by
    // how far it went between two status replies.
    template <typename Condition>
    bool TickUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(TIMER_INTERVAL_MS));
        }
        return true;
    }

    template <typename Control>
    Control* Find(const char* name) const {
        auto* control = form->findChild<Control*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << "no control " << name;
        return control;
    }

    QString Text(const char* name) const {
        if (auto* label = form->findChild<QLabel*>(QLatin1String(name))) return label->text();
        if (auto* box = form->findChild<QLineEdit*>(QLatin1String(name))) return box->text();
        if (auto* button = form->findChild<QPushButton*>(QLatin1String(name))) return button->text();
        ADD_FAILURE() << "no text control " << name;
        return {};
    }

    IndicatorGroup& Inputs() const { return *Find<IndicatorGroup>("digitalInputLED"); }
    IndicatorGroup& Outputs() const { return *Find<IndicatorGroup>("digitalOutputLED"); }
    QColor WindowBackground() const { return form->palette().color(QPalette::Window); }
    // The colour the arm button's face is drawn in, when it is one flat colour; an
    // invalid colour when the face shows more than one (a gradient, say).
    QColor ArmButtonColor() const {
        const QImage face = Find<QPushButton>("armButton")->grab().toImage();
        const int right = face.width() - 6, bottom = face.height() - 6, middle = face.height() / 2;
        // Points of the face inside its border and beside the caption.
        const QPoint points[] = {{5, 5}, {right, 5}, {5, bottom}, {right, bottom}, {5, middle}, {right, middle}};
        const QColor first = face.pixelColor(points[0]);
        for (const QPoint& point : points) {
            if (face.pixelColor(point) != first) return QColor();
        }
        return first;
    }

    // Every unread notification of the library, consumed.
    void DrainNotifications() {
        char buffer[1024];
        std::int32_t length = 0;
        do {
            api->zelAPIGetLastNotification(buffer, &length);
        } while (length > 0);
    }

    QTemporaryDir folder;
    std::unique_ptr<ApiBinding> api;
    std::unique_ptr<Form1> form;
};

}  // namespace trelk::sample::test
