// The controls of Form1, placed as the window was laid out in twips (1/1440 inch)
// at 15 twips per pixel.
#include <QFont>
#include <QVector>

#include "sample/form1.h"
#include "sample/frame_style.h"

namespace trelk::sample {

namespace {

// 1440 twips to the inch divided by 15 gives 96 pixels to the inch.
constexpr int TWIPS_PER_PIXEL = 15;

// Adding 7 before the integer division rounds to the nearest pixel: 280 twips gives 287 / 15 = 19,
// and 2330 gives 2337 / 15 = 155. Division truncates toward zero, so this holds only for values of
// zero or more: -15 would give 0.
constexpr int Pixels(int twips) { return (twips + TWIPS_PER_PIXEL / 2) / TWIPS_PER_PIXEL; }

QRect Twips(int left, int top, int width, int height) {
    return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

// Hands back the pointer with its own type, so a control can be created, named and placed in one
// expression. The geometry counts from the parent's corner, and the parent given to the
// constructor owns the control.
template <typename Control>
Control* Place(Control* control, const char* name, QRect geometry) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QRect geometry) {
    auto* label = Place(new QLabel(QLatin1String(text), parent), name, geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// setStyle does not take ownership and does not reach child widgets, so a nested frame needs the
// style passed to it as well.
QGroupBox* MakeFrame(QWidget* parent, const char* name, const char* caption, QRect geometry, QStyle* style) {
    auto* frame = Place(new QGroupBox(QLatin1String(caption), parent), name, geometry);
    frame->setStyle(style);
    return frame;
}

// Without autoDefault, Enter does not click the button as a dialog's default button.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* button = Place(new QPushButton(QLatin1String(caption), parent), name, geometry);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* MakeTextbox(QWidget* parent, const char* name, const char* text, QRect geometry) {
    return Place(new QLineEdit(QLatin1String(text), parent), name, geometry);
}

// Works on a copy: the caller's font is unchanged, and its other properties, such as the stretch,
// carry over.
QFont Sized(QFont font, double points, bool bold) {
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

// Must run before ConnectHandlers, which uses the control pointers set here; they are null until
// then.
void Form1::BuildControls() {
    setWindowTitle(QStringLiteral("TRELK Motion API TestApp"));
    // A fixed dialog border: a close button and no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // 439 by 352 pixels. The controls have absolute positions and no layout manager, so nothing
    // would follow a resize.
    setFixedSize(Pixels(6585), Pixels(5280));
    // The layout was made for a narrow 8.25 pt sans serif face; a semi-condensed
    // face keeps every caption inside its control.
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    const QFont base = Sized(narrow, 8.25, false);
    // Child widgets inherit this font unless they get their own; those are derived from base to
    // keep the narrow face.
    setFont(base);

    // Frames first: the controls that lie on them but belong to the window are
    // made later and so stay on top of them. The window owns their style.
    frameStyle = new FrameStyle();
    frameStyle->setParent(this);
    motionFrame = MakeFrame(this, "motionFrame", "Motion", Twips(120, 120, 3495, 3855), frameStyle);
    // The captions of Label4, Label5 and Label6 also name the boxes in ReadNumber's error message,
    // so rewording them changes that text too.
    Label4 = MakeLabel(motionFrame, "Label4", "Position", Twips(240, 360, 735, 255));
    Label5 = MakeLabel(motionFrame, "Label5", "Speed (units/min)", Twips(240, 960, 1695, 255));
    Label6 = MakeLabel(motionFrame, "Label6", "Accel (units/sec2)", Twips(240, 1560, 1695, 255));
    Label7 = MakeLabel(motionFrame, "Label7", "Axis", Twips(240, 2160, 495, 255));
    // Only the box shows: the caption does not fit beside it.
    homeReverseCheckbox = Place(new QCheckBox(QStringLiteral("Check1"), motionFrame), "homeReverseCheckbox",
                                Twips(960, 2400, 255, 255));
    Label3 = MakeLabel(motionFrame, "Label3", "Home Dir Reverse", Twips(1200, 2330, 735, 495));
    homeButton = MakeButton(motionFrame, "homeButton", "Home", Twips(2400, 3240, 855, 375));
    // Option buttons exclude each other among children of one parent, so both must lie in this
    // frame.
    Frame3 = MakeFrame(motionFrame, "Frame3", "Type", Twips(2040, 360, 1215, 975), frameStyle);
    relativeMotionOption = Place(new QRadioButton(QStringLiteral("Relative"), Frame3), "relativeMotionOption",
                                 Twips(120, 280, 900, 255));
    absoluteMotionOption = Place(new QRadioButton(QStringLiteral("Absolute"), Frame3), "absoluteMotionOption",
                                 Twips(120, 520, 950, 255));
    // Sets only the button. The handlers listen to clicked, which setChecked does not emit, so
    // moveType gets its matching value in Start.
    absoluteMotionOption->setChecked(true);

    // A child of the window, not of motionFrame, so its place is in window coordinates; made after
    // motionFrame, it is stacked above it.
    Frame1 = MakeFrame(this, "Frame1", "Axis Jog", Twips(2160, 1560, 1215, 735), frameStyle);

    statusFrame = MakeFrame(this, "statusFrame", "Status", Twips(3720, 120, 2775, 3855), frameStyle);
    serialLabel = MakeLabel(statusFrame, "serialLabel", "Serial:", Twips(240, 360, 1695, 255));
    Label8 = MakeLabel(statusFrame, "Label8", "X", Twips(240, 720, 255, 375));
    Label9 = MakeLabel(statusFrame, "Label9", "Y", Twips(240, 1200, 255, 375));
    Label10 = MakeLabel(statusFrame, "Label10", "Z", Twips(240, 1680, 255, 375));
    for (QLabel* axisLabel : {Label8, Label9, Label10}) axisLabel->setFont(Sized(base, 13.5, true));
    Label1 = MakeLabel(statusFrame, "Label1", "P11 Digital Inputs", Twips(240, 2160, 1335, 255));
    QVector<QPoint> inputPositions;
    // The position in the list is the input number ShowOnlineStatus colours, so the count must
    // match the 16 entries of inputStates. Lefts run from 240 to 1080 for inputs 0 to 7 and from
    // 1320 to 2160 for 8 to 15: steps of 8 pixels, with 16 between inputs 7 and 8.
    for (int i = 0; i < 16; ++i) {
        // A wider gap between the two bytes of the port.
        const int left = i < 8 ? 240 + 120 * i : 1320 + 120 * (i - 8);
        inputPositions.push_back(QPoint(Pixels(left), Pixels(2400)));
    }
    digitalInputLED = new IndicatorGroup(QStringLiteral("digitalInputLED"), statusFrame, inputPositions,
                                         QSize(Pixels(135), Pixels(255)), false);
    Label2 = MakeLabel(statusFrame, "Label2", "P11 Digital Outputs", Twips(240, 2760, 1455, 255));
    QVector<QPoint> outputPositions;
    // The index of a clicked indicator goes to outputStates.at(), which throws past its 8 entries,
    // so the two counts must stay equal.
    for (int i = 0; i < 8; ++i) outputPositions.push_back(QPoint(Pixels(240 + 120 * i), Pixels(3000)));
    digitalOutputLED = new IndicatorGroup(QStringLiteral("digitalOutputLED"), statusFrame, outputPositions,
                                          QSize(Pixels(135), Pixels(255)), true);

    Frame5 = MakeFrame(this, "Frame5", "Log", Twips(120, 4080, 6375, 1095), frameStyle);
    // Errors, notifications and connection messages share this label; each replaces the one
    // before.
    logLabel = MakeLabel(Frame5, "logLabel", "", Twips(240, 240, 5895, 735));

    // The controls that belong to the window itself.
    positionTextbox = MakeTextbox(this, "positionTextbox", "0", Twips(360, 720, 1695, 315));
    speedTextbox = MakeTextbox(this, "speedTextbox", "100", Twips(360, 1320, 1695, 315));
    accelTextbox = MakeTextbox(this, "accelTextbox", "10", Twips(360, 1920, 1695, 315));
    axisCombobox = Place(new QComboBox(this), "axisCombobox", Twips(360, 2520, 615, 315));
    axisCombobox->setEditable(true);
    // With another policy, typed text could become an item, and SelectedAxis would then accept it
    // as an axis number.
    axisCombobox->setInsertPolicy(QComboBox::NoInsert);
    // The item order is the axis numbering: SelectedAxis returns the index, so X is 0, Y is 1 and
    // Z is 2. Reordering the items would send moves to a different axis.
    axisCombobox->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    // The jog buttons lie over Frame1 but belong to the window: left 2280 is Frame1's 2160 plus
    // 120.
    jogMinusButton = MakeButton(this, "jogMinusButton", "<<", Twips(2280, 1800, 495, 375));
    jogPlusButton = MakeButton(this, "jogPlusButton", ">>", Twips(2760, 1800, 495, 375));
    for (QPushButton* jog : {jogMinusButton, jogPlusButton}) jog->setFont(Sized(base, 8.25, true));
    executeMotionButton = MakeButton(this, "executeMotionButton", "Execute", Twips(2520, 2400, 855, 375));
    cancelMotionButton = MakeButton(this, "cancelMotionButton", "Cancel", Twips(2520, 2880, 855, 375));
    armButton = MakeButton(this, "armButton", "Arm", Twips(360, 3240, 1335, 495));
    armButton->setFont(Sized(base, 13.5, true));
    // ShowOnlineStatus rewrites these three boxes on each online tick, from axes 0, 1 and 2.
    xPosTextbox = MakeTextbox(this, "xPosTextbox", "0", Twips(4320, 840, 1935, 375));
    yPosTextbox = MakeTextbox(this, "yPosTextbox", "0", Twips(4320, 1320, 1935, 375));
    zPosTextbox = MakeTextbox(this, "zPosTextbox", "0", Twips(4320, 1800, 1935, 375));
    for (QLineEdit* position : {xPosTextbox, yPosTextbox, zPosTextbox}) position->setFont(Sized(base, 9.75, false));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer is only prepared here; Start runs it once the library is initialised and the
    // configuration load has been tried. TryToConnect also passes this interval to zelAPIConnect,
    // so a change affects both.
    Timer1->setInterval(TIMER_INTERVAL_MS);
}

}  // namespace trelk::sample
