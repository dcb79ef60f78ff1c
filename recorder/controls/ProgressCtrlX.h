#pragma once
// A progress bar whose filled part shows a slice of one gradient laid over
// the whole width (so its colour tells the level), with a text drawn over it.
#include "ui/ColorRef.h"

#include <QProgressBar>

class CProgressCtrlX : public QProgressBar {
public:
    explicit CProgressCtrlX(QWidget* parent = nullptr);

    void SetRange(int low, int high);
    int SetPos(int pos); // the previous position
    int GetPos() const { return value(); }
    void SetGradientColors(ui::COLORREF from, ui::COLORREF to);
    void SetBkColor(ui::COLORREF colour);
    // One text colour for the whole text.
    void SetTextColor(ui::COLORREF colour);
    // The text's part over the filled bar in one colour, over the background
    // in the other.
    void SetTextColor(ui::COLORREF overBar, ui::COLORREF overBackground);
    ui::COLORREF GetTextColorOverBar() const { return textColour; }
    ui::COLORREF GetTextColorOverBackground() const { return textBkColour; }
    // "%d" stands for the position, "%%" for a percent sign.
    void SetTextFormat(const QString& format);
    // A fixed text shown instead of the formatted position; empty to go back.
    void SetWindowText(const QString& text);

    QString text() const override;
    static QString FormatText(const QString& format, int pos);

    ui::COLORREF GetBkColor() const { return bk; }
    ui::COLORREF GetGradientStart() const { return start; }
    ui::COLORREF GetGradientEnd() const { return end; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ui::COLORREF start = 0x00FF00;
    ui::COLORREF end = 0x0000FF;
    ui::COLORREF bk = 0xFFFFFF;
    ui::COLORREF textColour = 0x000000;
    ui::COLORREF textBkColour = 0x000000;
    QString textFormat = QStringLiteral("%d%%");
    QString fixedText;
};
