// Form1's start and its timer loop: connect while offline, exchange and show the
// status while online, and follow the arm state.
#include "sample/form1.h"

#include <QDir>
#include <QPalette>

#include <algorithm>
#include <utility>

namespace trelk::sample {

namespace {

// Positions in the general numeric form: no fixed decimals, up to 15 significant digits.
QString PositionText(double position) { return QString::number(position, 'g', 15); }

QString TrimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

}  // namespace

Form1::Form1(ApiBinding& api, QString programFolder, QWidget* parent)
    : QWidget(parent), api_(api), programFolder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("Form1"));
    BuildControls();
    ConnectHandlers();
}

void Form1::Start() {
    // The library and the configuration file are found in the program's folder.
    QDir::setCurrent(programFolder_);
    controllerOnline = 0;
    controllerArmed = 0;
    jogAxis = -1;
    axisCombobox->setCurrentIndex(0);
    absoluteMotionOption->setChecked(true);
    moveType = MOVE_ABSOLUTE;
    armParameter = 7;
    api_.zelAPIOpenConsole();
    api_.zelAPIInitialize();
    configurationLoaded = api_.zelAPILoadXMLConfig(CONFIGURATION_FILE) == RESULT_OK;
    Timer1->start();
}

void Form1::Timer1Tick() {
    // Without a configuration the program stays idle for its whole run.
    if (!configurationLoaded) return;
    api_.zelStatusIsOnline(&controllerOnline);
    api_.zelStatusIsArmed(&controllerArmed);
    // Outputs 0 and 1 of the port follow the armed state on every tick.
    api_.zelCmdSetDigitalOutput(IO_PORT, 0, controllerArmed);
    api_.zelCmdSetDigitalOutput(IO_PORT, 1, controllerArmed);

    const int axis = SelectedAxis();
    if (controllerArmed != 0 && axis >= 0) {
        std::uint8_t moving = 0;
        api_.zelStatusIsMoving(static_cast<std::uint32_t>(axis), &moving);
        executeMotionButton->setEnabled(moving == 0);
        homeButton->setEnabled(moving == 0);
        cancelMotionButton->setEnabled(moving != 0);
    }
    if (controllerArmed == 0 && previousArmed != 0) {
        // Left the armed state, by the user's disarm or by the controller itself.
        UpdateArmControls(false);
        logLabel->setText(NewestNotification());
    }

    // The flag read above: the tick that connects still ends as an offline tick.
    if (controllerOnline != 0) {
        ShowOnlineStatus();
    } else {
        TryToConnect();
    }
    previousArmed = controllerArmed;
}

void Form1::ShowOnlineStatus() {
    api_.zelCmdDataExchange();
    for (std::size_t axis = 0; axis < axisPositions.size(); ++axis) {
        api_.zelStatusGetAxisPosition(static_cast<std::uint32_t>(axis), &axisPositions[axis]);
    }
    xPosTextbox->setText(PositionText(axisPositions[0]));
    yPosTextbox->setText(PositionText(axisPositions[1]));
    zPosTextbox->setText(PositionText(axisPositions[2]));
    for (std::size_t i = 0; i < inputStates.size(); ++i) {
        api_.zelStatusGetDigitalInput(IO_PORT, static_cast<std::uint32_t>(i), &inputStates[i]);
        digitalInputLED->SetColor(static_cast<int>(i), inputStates[i] != 0 ? SET_COLOR : CLEAR_COLOR);
    }
    for (std::size_t i = 0; i < outputStates.size(); ++i) {
        api_.zelStatusGetDigitalOutput(IO_PORT, static_cast<std::uint32_t>(i), &outputStates[i]);
        digitalOutputLED->SetColor(static_cast<int>(i), outputStates[i] != 0 ? SET_COLOR : CLEAR_COLOR);
    }
}

void Form1::TryToConnect() {
    serialLabel->setText(QStringLiteral("Serial: OFFLINE"));
    logLabel->setText(QStringLiteral("Controller OFFLINE"));
    const QColor background = palette().color(QPalette::Window);
    digitalInputLED->SetAllColors(background);
    digitalOutputLED->SetAllColors(background);
    if (api_.zelAPIConnect("", Timer1->interval(), LINK_TIMEOUT_MS) == RESULT_OK) {
        char serial[11] = {};
        api_.zelStatusGetSerial(serial);
        serialLabel->setText(QStringLiteral("Serial: ") + TrimSpaces(QString::fromLocal8Bit(serial)));
        logLabel->clear();
    }
}

QString Form1::NewestNotification() {
    // Room for the longest notification the library hands out; it writes no
    // terminating zero and says how many characters it wrote.
    char buffer[1024] = {};
    std::int32_t length = 0;
    api_.zelAPIGetLastNotification(buffer, &length);
    length = std::clamp<std::int32_t>(length, 0, static_cast<std::int32_t>(sizeof buffer) - 1);
    return TrimSpaces(QString::fromLocal8Bit(buffer, length));
}

void Form1::PaintArmButton(const QColor& color) {
    // One flat colour over the whole face: the style's own button face is a gradient
    // of the palette colour.
    QPalette palette = armButton->palette();
    palette.setColor(QPalette::Button, color);
    armButton->setPalette(palette);
    armButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px outset palette(mid); }"
                                            "QPushButton:pressed { border-style: inset; }")
                                 .arg(color.name()));
}

void Form1::UpdateArmControls(bool enabled) {
    for (QPushButton* button :
         {executeMotionButton, cancelMotionButton, homeButton, jogPlusButton, jogMinusButton}) {
        button->setEnabled(enabled);
    }
    armButton->setText(enabled ? QStringLiteral("DISARM") : QStringLiteral("ARM"));
    PaintArmButton(enabled ? SET_COLOR : CLEAR_COLOR);
    if (enabled) logLabel->setText(QStringLiteral("Controller Armed"));
}

}  // namespace trelk::sample
