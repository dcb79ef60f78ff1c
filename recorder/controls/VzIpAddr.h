#pragma once
// An IP-address field in the house colours: four number fields of 0 to 255
// behind which the control paints its own background and separator dots.
// Focus moving between the four fields stays inside the control; a dialog's
// focus-loss handler for it runs only when focus leaves the whole control.
#include "controls/HouseColourState.h"
#include "ui/ColorRef.h"
#include "ui/ControlId.h"

#include <QFrame>

#include <array>
#include <cstdint>

class QLineEdit;

class VzIpAddr : public QFrame, public ui::TextControl, public ui::EnableControl {
public:
    explicit VzIpAddr(QWidget* parent = nullptr);

    // Enabling always returns to the normal colours; a background set before
    // is not restored.
    void Enable(bool enable) override;
    void SetBkColor(ui::COLORREF colour);
    void SetTextColor(ui::COLORREF colour);

    void SetAddress(std::uint8_t f0, std::uint8_t f1, std::uint8_t f2, std::uint8_t f3);
    // First field in the high byte.
    void SetAddress(std::uint32_t address);
    // Blank fields read as 0; the result is the number of non-blank fields.
    int GetAddress(std::uint8_t& f0, std::uint8_t& f1, std::uint8_t& f2, std::uint8_t& f3) const;
    int GetAddress(std::uint32_t& address) const;
    void ClearAddress();
    bool IsBlank() const;
    QLineEdit* Field(int index) const { return fields[size_t(index)]; }

    QString GetWindowText() const override;
    void SetWindowText(const QString& text) override;

    ui::COLORREF GetBkColor() const { return colours.bk; }
    ui::COLORREF GetTextColor() const { return colours.text; }
    ui::COLORREF GetBrushColor() const { return colours.brush; }

    // Columns of the three separator dots for a control this wide; each dot
    // covers rows 11 and 12.
    static std::array<int, 3> DotColumns(int width);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void RebuildBrush(ui::COLORREF colour);
    void ApplyColours();
    void FieldEdited(int index);
    void LayoutFields();

    std::array<QLineEdit*, 4> fields{};
    // The field focus moved to by itself after a full number: the "." or Tab
    // typed next is that move, not one more, and a Backspace goes back.
    int autoMovedTo = -1;
    HouseColourState colours;
};
