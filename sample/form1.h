#pragma once
// The test program's one window: motion controls, status display and log, all
// driven by the 10 ms Timer1 tick through the motion library's exports.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

#include "sample/api_binding.h"
#include "sample/indicator_group.h"

namespace trelk::sample {

// The configuration file the program loads from its own folder.
inline constexpr const char* CONFIGURATION_FILE = "trelkConfig.xml";
// The I/O port whose inputs and outputs the window shows.
inline constexpr std::uint32_t IO_PORT = 11;
inline constexpr int TIMER_INTERVAL_MS = 10;
inline constexpr std::int32_t LINK_TIMEOUT_MS = 2000;
inline constexpr std::int32_t JOG_SEQUENCE_ID = 90;
inline constexpr std::int32_t EXECUTE_SEQUENCE_ID = 99;
inline constexpr double JOG_DISTANCE = 9999.0;
inline constexpr std::int32_t MOVE_ABSOLUTE = 4;
inline constexpr std::int32_t MOVE_RELATIVE = 2;

// Colours of a set and a clear input or output, and of the armed and disarmed arm button.
inline const QColor SET_COLOR{0, 255, 0};
inline const QColor CLEAR_COLOR{255, 0, 0};

class Form1 : public QWidget {
    Q_OBJECT

public:
    // programFolder: the folder made current at start, where the configuration
    // file (and, for a binding without a path, the library) is found.
    Form1(ApiBinding& api, QString programFolder, QWidget* parent = nullptr);

    // The window's load event: resets the window state, opens the library's
    // console, initialises the library, loads the configuration and starts Timer1.
    void Start();

public slots:
    // One tick of Timer1.
    void Timer1Tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ConnectHandlers();

    void PaintArmButton(const QColor& color);
    void UpdateArmControls(bool enabled);
    void ShowOnlineStatus();
    void TryToConnect();
    QString NewestNotification();

    // The axis number chosen in axisCombobox, -1 when its text is none of its items.
    int SelectedAxis() const;
    // The number in box, or nothing (with the reason in logLabel) when it holds none.
    std::optional<double> ReadNumber(const QLineEdit* box, const QString& boxName);
    struct MotionNumbers {
        double position = 0;
        double speed = 0;
        double acceleration = 0;
    };
    // The motion boxes as typed (the position only where the command takes one), or
    // nothing when one of them holds no number.
    std::optional<MotionNumbers> ReadMotionNumbers(bool withPosition);

    void ArmButtonClick();
    void JogPressed(double target);
    void JogReleased();
    void ExecuteMotionButtonClick();
    void HomeButtonClick();
    void CancelMotionButtonClick();
    void DigitalOutputLEDClick(int index);

    ApiBinding& api_;
    QString programFolder_;

    // Window state.
    bool configurationLoaded = false;
    std::uint8_t controllerOnline = 0;
    std::uint8_t controllerArmed = 0;
    std::uint8_t previousArmed = 0;
    std::int32_t armParameter = 0;
    std::int32_t jogAxis = -1;
    std::int32_t moveType = 0;
    std::array<double, 6> axisPositions{};
    std::array<std::uint8_t, 16> inputStates{};
    std::array<std::uint8_t, 8> outputStates{};

    // Controls, named as their objectName.
    QStyle* frameStyle = nullptr;
    QGroupBox* motionFrame = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QCheckBox* homeReverseCheckbox = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* homeButton = nullptr;
    QGroupBox* Frame3 = nullptr;
    QRadioButton* relativeMotionOption = nullptr;
    QRadioButton* absoluteMotionOption = nullptr;
    QLineEdit* positionTextbox = nullptr;
    QLineEdit* speedTextbox = nullptr;
    QLineEdit* accelTextbox = nullptr;
    QComboBox* axisCombobox = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPushButton* jogMinusButton = nullptr;
    QPushButton* jogPlusButton = nullptr;
    QPushButton* executeMotionButton = nullptr;
    QPushButton* cancelMotionButton = nullptr;
    QPushButton* armButton = nullptr;
    QGroupBox* statusFrame = nullptr;
    QLabel* serialLabel = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* xPosTextbox = nullptr;
    QLineEdit* yPosTextbox = nullptr;
    QLineEdit* zPosTextbox = nullptr;
    QLabel* Label1 = nullptr;
    IndicatorGroup* digitalInputLED = nullptr;
    QLabel* Label2 = nullptr;
    IndicatorGroup* digitalOutputLED = nullptr;
    QGroupBox* Frame5 = nullptr;
    QLabel* logLabel = nullptr;
    QTimer* Timer1 = nullptr;
};

}  // namespace trelk::sample
