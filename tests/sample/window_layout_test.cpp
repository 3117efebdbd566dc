// Form1 as laid out: every control with its kind, caption, parent, place and font,
// the window's border and size, and the state it shows before the first tick.
#include <QGroupBox>

#include <cmath>

#include "tests/sample/sample_fixture.h"

using namespace trelk::sample;
using namespace trelk::sample::test;

namespace {

// Twips at 15 to the pixel, to the nearest pixel.
int Pixels(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

// One row of the expected layout. The place is relative to the parent widget, as QWidget::geometry
// reports it, so a row whose parent is Form1 gives window coordinates even when the control lies
// over a frame.
struct ControlLayout {
    const char* name;
    // Compared with the meta-object's exact class name, so a widget class derived with its own
    // Q_OBJECT would no longer match its row.
    const char* kind;  // class name
    // Whatever Caption reads for that kind: the title of a group box, the content of a line edit,
    // the current text of a combo box.
    const char* caption;
    const char* parent;
    int left, top, width, height;  // twips
};

// Two tests read this table: one checks every row, the other takes the rows whose parent is a
// frame. The parent column matters to both. positionTextbox, for instance, starts at (360, 720),
// inside the area of motionFrame, yet is a child of Form1.
const ControlLayout LAYOUT[] = {
    {"motionFrame", "QGroupBox", "Motion", "Form1", 120, 120, 3495, 3855},
    {"Label4", "QLabel", "Position", "motionFrame", 240, 360, 735, 255},
    {"Label5", "QLabel", "Speed (units/min)", "motionFrame", 240, 960, 1695, 255},
    {"Label6", "QLabel", "Accel (units/sec2)", "motionFrame", 240, 1560, 1695, 255},
    {"Label7", "QLabel", "Axis", "motionFrame", 240, 2160, 495, 255},
    {"homeReverseCheckbox", "QCheckBox", "Check1", "motionFrame", 960, 2400, 255, 255},
    {"Label3", "QLabel", "Home Dir Reverse", "motionFrame", 1200, 2330, 735, 495},
    {"homeButton", "QPushButton", "Home", "motionFrame", 2400, 3240, 855, 375},
    {"Frame3", "QGroupBox", "Type", "motionFrame", 2040, 360, 1215, 975},
    {"relativeMotionOption", "QRadioButton", "Relative", "Frame3", 120, 280, 900, 255},
    {"absoluteMotionOption", "QRadioButton", "Absolute", "Frame3", 120, 520, 950, 255},
    {"positionTextbox", "QLineEdit", "0", "Form1", 360, 720, 1695, 315},
    {"speedTextbox", "QLineEdit", "100", "Form1", 360, 1320, 1695, 315},
    {"accelTextbox", "QLineEdit", "10", "Form1", 360, 1920, 1695, 315},
    {"axisCombobox", "QComboBox", "X", "Form1", 360, 2520, 615, 315},
    {"Frame1", "QGroupBox", "Axis Jog", "Form1", 2160, 1560, 1215, 735},
    {"jogMinusButton", "QPushButton", "<<", "Form1", 2280, 1800, 495, 375},
    {"jogPlusButton", "QPushButton", ">>", "Form1", 2760, 1800, 495, 375},
    {"executeMotionButton", "QPushButton", "Execute", "Form1", 2520, 2400, 855, 375},
    {"cancelMotionButton", "QPushButton", "Cancel", "Form1", 2520, 2880, 855, 375},
    {"armButton", "QPushButton", "Arm", "Form1", 360, 3240, 1335, 495},
    {"statusFrame", "QGroupBox", "Status", "Form1", 3720, 120, 2775, 3855},
    {"serialLabel", "QLabel", "Serial:", "statusFrame", 240, 360, 1695, 255},
    {"Label8", "QLabel", "X", "statusFrame", 240, 720, 255, 375},
    {"Label9", "QLabel", "Y", "statusFrame", 240, 1200, 255, 375},
    {"Label10", "QLabel", "Z", "statusFrame", 240, 1680, 255, 375},
    {"xPosTextbox", "QLineEdit", "0", "Form1", 4320, 840, 1935, 375},
    {"yPosTextbox", "QLineEdit", "0", "Form1", 4320, 1320, 1935, 375},
    {"zPosTextbox", "QLineEdit", "0", "Form1", 4320, 1800, 1935, 375},
    {"Label1", "QLabel", "P11 Digital Inputs", "statusFrame", 240, 2160, 1335, 255},
    {"Label2", "QLabel", "P11 Digital Outputs", "statusFrame", 240, 2760, 1455, 255},
    {"Frame5", "QGroupBox", "Log", "Form1", 120, 4080, 6375, 1095},
    {"logLabel", "QLabel", "", "Frame5", 240, 240, 5895, 735},
};

// Tries the widget kinds one after the other. The fallback text differs from every caption in the
// table, and an empty result would not do in its place because logLabel's expected caption is
// itself empty.
QString Caption(const QWidget* control) {
    if (auto* frame = qobject_cast<const QGroupBox*>(control)) return frame->title();
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* box = qobject_cast<const QLineEdit*>(control)) return box->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
    return QStringLiteral("<no caption>");
}

// Builds the window without starting it or ticking it, so the tests see the form exactly as its
// constructor leaves it. The binding is made first because the form is constructed from a
// reference to it.
class WindowLayout : public SampleWindow {
protected:
    void SetUp() override {
        SampleWindow::SetUp();
        api = std::make_unique<ApiBinding>(QStringLiteral(TRELK_TEST_LIBRARY_PATH));
        form = std::make_unique<Form1>(*api, folder.path());
    }
};

}  // namespace

// A missing control ends the test, since the checks after it would follow a null pointer. The
// other mismatches are only recorded, so one run reports them for all rows.
TEST_F(WindowLayout, EveryControlWhereTheLayoutPutsIt) {
    for (const ControlLayout& expected : LAYOUT) {
        SCOPED_TRACE(expected.name);
        auto* control = form->findChild<QWidget*>(QLatin1String(expected.name));
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->metaObject()->className(), expected.kind);
        EXPECT_EQ(Caption(control), QLatin1String(expected.caption));
        EXPECT_EQ(control->parentWidget()->objectName(), QLatin1String(expected.parent));
        // Each of the four numbers is rounded by itself, not the right and bottom edges. For the
        // two option buttons in Frame3, tops of 280 and 520 twips (18.67 and 34.67 pixels) give 19
        // and 35.
        EXPECT_EQ(control->geometry(), QRect(Pixels(expected.left), Pixels(expected.top), Pixels(expected.width),
                                             Pixels(expected.height)));
        EXPECT_TRUE(control->isEnabled());
    }
}

// Each group is found under one name and its boxes are reached by index, but the boxes themselves
// are children of statusFrame, so their places are relative to that frame.
TEST_F(WindowLayout, BoxGroupsAreOneIndexedControlEach) {
    const struct {
        const char* name;
        int count;
        int top;
    } groups[] = {{"digitalInputLED", 16, 2400}, {"digitalOutputLED", 8, 3000}};
    for (const auto& expected : groups) {
        SCOPED_TRACE(expected.name);
        auto* group = form->findChild<IndicatorGroup*>(QLatin1String(expected.name));
        ASSERT_NE(group, nullptr);
        // Fatal, because the loop below indexes the boxes up to the expected count.
        ASSERT_EQ(group->count(), expected.count);
        // Boxes 0 to 7 step by 120 twips, or 8 pixels. Box 7 starts at 240 + 840 = 1080 twips (72
        // pixels) and box 8 at 1320 (88 pixels), a double step. The eight outputs stay in the
        // first half of that rule.
        for (int i = 0; i < expected.count; ++i) {
            SCOPED_TRACE(i);
            // The inputs leave a wider gap between their two bytes.
            const int left = i < 8 ? 240 + 120 * i : 1320 + 120 * (i - 8);
            EXPECT_EQ(group->box(i)->parentWidget()->objectName(), QLatin1String("statusFrame"));
            // A box is 135 twips wide, 9 pixels, at a step of 8, so neighbours within a byte
            // overlap by one pixel column.
            EXPECT_EQ(group->box(i)->geometry(), QRect(Pixels(left), Pixels(expected.top), Pixels(135), Pixels(255)));
        }
    }
}

TEST_F(WindowLayout, WindowFontsAndBorder) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("TRELK Motion API TestApp"));
    // Equal minimum and maximum sizes are what keep the user from resizing the window. The
    // outermost frames end at 433 pixels across and 345 down, which fits inside 439 x 352.
    EXPECT_EQ(form->minimumSize(), QSize(439, 352));
    EXPECT_EQ(form->maximumSize(), QSize(439, 352));
    const Qt::WindowFlags flags = form->windowFlags();
    // The mask strips the hint bits, which share the same flags value, and leaves the window type
    // alone to compare.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    const struct {
        const char* name;
        double points;
        bool bold;
    } fonts[] = {{"Label4", 8.25, false},        {"jogMinusButton", 8.25, true}, {"jogPlusButton", 8.25, true},
                 {"armButton", 13.5, true},      {"Label8", 13.5, true},         {"Label9", 13.5, true},
                 {"Label10", 13.5, true},        {"xPosTextbox", 9.75, false},   {"yPosTextbox", 9.75, false},
                 {"zPosTextbox", 9.75, false},   {"logLabel", 8.25, false}};
    for (const auto& expected : fonts) {
        SCOPED_TRACE(expected.name);
        const QFont font = Find<QWidget>(expected.name)->font();
        // pointSizeF gives -1 for a font sized in pixels, so this also fails when a size was not
        // set in points. The expected sizes are exact in binary.
        EXPECT_DOUBLE_EQ(font.pointSizeF(), expected.points);
        EXPECT_EQ(font.bold(), expected.bold);
    }
}

TEST_F(WindowLayout, StateBeforeTheFirstTick) {
    auto* combo = Find<QComboBox>("axisCombobox");
    // Typing an axis name depends on this: a combo box that is not editable has no line edit.
    EXPECT_TRUE(combo->isEditable());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("X"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Y"));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Z"));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(Find<QCheckBox>("homeReverseCheckbox")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>("absoluteMotionOption")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>("relativeMotionOption")->isChecked());
    // The background colour means that no status has been shown yet, as opposed to the set and
    // clear colours. The loop tests wait for input 0 to leave it as their sign of a connected
    // window.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Inputs().Color(i), WindowBackground()) << "input " << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Outputs().Color(i), WindowBackground()) << "output " << i;
    EXPECT_FALSE(Find<QTimer>("Timer1")->isActive()) << "the timer runs from the load event on";
    // Nothing of the library is bound before the load event calls it.
    EXPECT_TRUE(api->LibraryPath().isEmpty());
}

// The first row, from the top, where the frame's picture differs from the window's
// background in a column right of the caption: the frame's top border line.
int TopBorderLine(QGroupBox* frame, QColor background) {
    // The frame is rendered together with its child widgets. The scan goes down from the top and
    // stops at the first differing pixel, so children below the border do not affect the result.
    const QImage picture = frame->grab().toImage();
    const int column = picture.width() - 10;
    for (int row = 0; row < picture.height(); ++row) {
        if (picture.pixelColor(column, row) != background) return row;
    }
    // Nothing but background in the column. The caller's check for a line greater than 0 rejects
    // this as well as a border on the very first row.
    return -1;
}

// Works on pixels instead of the table's numbers: it finds where each frame really draws its top
// line and checks that the controls keep clear of it and of the side borders.
TEST_F(WindowLayout, FramesDrawTheirBorderThroughTheCaptionAndAroundWhatLiesOnThem) {
    struct Inside {
        const char* name;
        const char* frame;
    };
    // Every control the table places inside a frame, and the jog buttons that lie on Frame1.
    std::vector<Inside> insides;
    for (const ControlLayout& control : LAYOUT) {
        const QString parent = QLatin1String(control.parent);
        // Frame3 is both a control inside motionFrame and a frame for its option buttons, so it
        // takes part in both roles.
        if (parent != QLatin1String("Form1")) insides.push_back({control.name, control.parent});
    }
    insides.push_back({"jogMinusButton", "Frame1"});
    insides.push_back({"jogPlusButton", "Frame1"});
    insides.push_back({"digitalInputLED_0", "statusFrame"});
    for (const Inside& inside : insides) {
        SCOPED_TRACE(std::string(inside.name) + " in " + inside.frame);
        auto* frame = Find<QGroupBox>(inside.frame);
        QWidget* control = form->findChild<QWidget*>(QLatin1String(inside.name));
        // Box 0 of the inputs is used when no widget carries the name asked for, which lets the
        // indicator group take part through its first box.
        if (!control) control = Inputs().box(0);
        ASSERT_NE(frame, nullptr);
        const int line = TopBorderLine(frame, WindowBackground());
        // The line runs through the caption's text, not under it.
        ASSERT_GT(line, 0);
        // A line lower than the font's height would run beneath the caption instead of through it.
        EXPECT_LT(line, frame->fontMetrics().height());
        // Some lie on the frame without being its children: compare in the window.
        const QPoint topLeft = control->mapTo(form.get(), QPoint(0, 0)) - frame->mapTo(form.get(), QPoint(0, 0));
        EXPECT_GT(topLeft.y(), line) << "the control's top is not below the frame's border line";
        EXPECT_GE(topLeft.x(), 1);
        // Together with the check before it, this keeps the outermost pixel column on each side
        // free for the border. jogPlusButton starts 600 twips into Frame1, at 40 pixels, and is 33
        // wide: 73 is within the 80 allowed by a frame of 81.
        EXPECT_LE(topLeft.x() + control->width(), frame->width() - 1);
    }
}
