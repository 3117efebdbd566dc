#pragma once
// What the form's logic asks of a front-end: the widgets made from the layout
// table, read and painted. Text is single-byte, as it crosses to the library.
#include <string>

#include "sample/form/form_layout.h"

namespace trelk::sample {

// The colours the window paints at run time; the front-end knows the window's background.
enum class Shade : std::uint8_t { Set, Clear, Background };

class FormView {
public:
    // Caption of a button or label, text of a text box or of a combo box's edit field.
    virtual std::string Text(Control control) const = 0;
    virtual void SetText(Control control, const std::string& text) = 0;
    virtual bool IsEnabled(Control control) const = 0;
    virtual void SetEnabled(Control control, bool enabled) = 0;
    // A check box or option button.
    virtual bool IsChecked(Control control) const = 0;
    // Selects an option button; the other option buttons of its frame are cleared.
    virtual void SelectOption(Control option) = 0;
    virtual void SelectItem(Control comboBox, int index) = 0;
    // The face of a colour button.
    virtual void PaintFace(Control button, Shade shade) = 0;
    virtual void PaintBox(Control group, int index, Shade shade) = 0;
    virtual void StartTimer(Control timer, int intervalMs) = 0;

protected:
    ~FormView() = default;
};

}  // namespace trelk::sample
