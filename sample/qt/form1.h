#pragma once
// The test program's one window in Qt: widgets made from the layout table, their
// events passed on to the form's logic, which reads and paints them through FormView.
#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>

#include "sample/form/form_logic.h"
#include "sample/qt/api_binding.h"
#include "sample/qt/indicator_group.h"

namespace trelk::sample {

inline const QColor SET_COLOR{SET_RGB.red, SET_RGB.green, SET_RGB.blue};
inline const QColor CLEAR_COLOR{CLEAR_RGB.red, CLEAR_RGB.green, CLEAR_RGB.blue};

class Form1 : public QWidget, private FormView {
    Q_OBJECT

public:
    // programFolder: the folder made current at start, where the configuration
    // file (and, for a binding without a path, the library) is found.
    Form1(ApiBinding& api, const QString& programFolder, QWidget* parent = nullptr);

    // The window's load event (FormLogic::Start).
    void Start();

public slots:
    // One tick of Timer1.
    void Timer1Tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    QWidget* Widget(Control control) const { return widgets_[Index(control)]; }
    IndicatorGroup* Group(Control group) const;
    QColor ColorOf(Shade shade) const;
    void PaintArmButton(const QColor& color);

    // FormView
    std::string Text(Control control) const override;
    void SetText(Control control, const std::string& text) override;
    bool IsEnabled(Control control) const override;
    void SetEnabled(Control control, bool enabled) override;
    bool IsChecked(Control control) const override;
    void SelectOption(Control option) override;
    void SelectItem(Control comboBox, int index) override;
    void PaintFace(Control button, Shade shade) override;
    void PaintBox(Control group, int index, Shade shade) override;
    void StartTimer(Control timer, int intervalMs) override;

    // Every control by its layout row, named as its objectName; the box groups and
    // the timer, which are no widgets, apart.
    std::array<QWidget*, CONTROL_COUNT> widgets_{};
    IndicatorGroup* digitalInputLED = nullptr;
    IndicatorGroup* digitalOutputLED = nullptr;
    QTimer* Timer1 = nullptr;
    QStyle* frameStyle = nullptr;
    FormLogic logic_;
};

}  // namespace trelk::sample
