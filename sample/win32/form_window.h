#pragma once
// The test program's one window on the Win32 window system: child windows made
// from the layout table, their messages passed on to the form's logic, which reads
// and paints them through FormView.
#include <windows.h>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "sample/form/form_logic.h"

namespace trelk::sample::win32 {

class FormWindow final : private FormView {
public:
    FormWindow(Exports& api, std::filesystem::path programFolder);
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;
    ~FormWindow();

    // Makes the window and its controls, hidden; false when the system refused.
    bool Create(HINSTANCE instance);
    // The window's load event (FormLogic::Start).
    void Start() { logic_.Start(); }
    void Show(int showCommand);
    HWND Handle() const { return window_; }

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void MakeControls(HINSTANCE instance);
    HWND MakeControl(const LayoutRow& row, HINSTANCE instance);
    // The layout's face at size; narrowerPercent narrows it further (100: the face's
    // semi-condensed width).
    HFONT Font(FontSize size, int narrowerPercent = 100);
    // The font of a label, narrowed until its caption fits its place (as wrapped lines).
    HFONT FittedFont(const LayoutRow& row);
    HWND Child(Control control) const { return controls_[Index(control)]; }
    std::vector<HWND>& Boxes(Control group) { return group == Control::digitalInputLED ? inputBoxes_ : outputBoxes_; }
    static COLORREF ColourOf(Shade shade);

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

    HWND window_ = nullptr;
    std::array<HWND, CONTROL_COUNT> controls_{};
    std::vector<HWND> inputBoxes_;
    std::vector<HWND> outputBoxes_;
    std::map<std::tuple<int, bool, int>, HFONT> fonts_;  // by height in pixels, boldness and narrowing
    // The arm button's face; the system's button face until the first arm or disarm.
    std::optional<COLORREF> armFace_;
    FormLogic logic_;
};

}  // namespace trelk::sample::win32
