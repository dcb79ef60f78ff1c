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
    void SetColor(ui::COLORREF unlit, ui::COLORREF lit);
    void SetText(const QString& text);
    QString GetText() const { return text_; }

    QString GetWindowText() const override { return text_; }
    void SetWindowText(const QString& text) override { SetText(text); }

    ui::COLORREF GetBkColor() const { return bk_; }
    ui::COLORREF GetUnlitColor() const { return unlit_; }
    ui::COLORREF GetLitColor() const { return lit_; }

    // Segments a to g in bits 0 to 6; 0 for a character without segments.
    static unsigned SegmentMask(QChar c);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ui::COLORREF bk_ = 0x000000;
    ui::COLORREF unlit_ = 0x003700;
    ui::COLORREF lit_ = 0x00FF00;
    QString text_;
};
