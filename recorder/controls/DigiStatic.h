#pragma once
// A seven-segment display: digits with their unlit segments drawn in their
// own colour, colons and decimal points as narrow cells.
#include "ui/ColorRef.h"
#include "ui/ControlId.h"

#include <QWidget>

class CDigiStatic : public QWidget, public ui::TextControl {
public:
    explicit CDigiStatic(QWidget* parent = nullptr);

    void SetBkColor(ui::COLORREF colour);
    void SetColor(ui::COLORREF unlitColour, ui::COLORREF litColour);
    void SetText(const QString& value);
    QString GetText() const { return text; }

    QString GetWindowText() const override { return text; }
    void SetWindowText(const QString& value) override { SetText(value); }

    ui::COLORREF GetBkColor() const { return bk; }
    ui::COLORREF GetUnlitColor() const { return unlit; }
    ui::COLORREF GetLitColor() const { return lit; }

    // Segments a to g in bits 0 to 6; 0 for a character without segments.
    static unsigned SegmentMask(QChar c);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ui::COLORREF bk = 0x000000;
    ui::COLORREF unlit = 0x003700;
    ui::COLORREF lit = 0x00FF00;
    QString text;
};
