#pragma once
// A static text that paints itself: colours, a banded background gradient,
// its own font, raised or rotated text, blinking, an edge or a border,
// transparency, and a link mode in which a click opens the label's text (web
// and mail addresses only) or notifies the parent with kNotifyClicked.
#include "ui/ColorRef.h"
#include "ui/ControlId.h"

#include <QFrame>

#include <optional>
#include <vector>

class CLabel : public QFrame, public ui::TextControl {
public:
    // Static-control style bits that the layout and the clicks depend on.
    enum : unsigned {
        SS_LEFT = 0x0,
        SS_CENTER = 0x1,
        SS_RIGHT = 0x2,
        SS_LEFTNOWORDWRAP = 0xC,
        SS_TYPEMASK = 0x1F,
        SS_NOTIFY = 0x100,
        SS_CENTERIMAGE = 0x200,
    };
    enum BlinkKind { BLINK_NONE = 0, BLINK_TEXT = 1, BLINK_BACKGROUND = 2 };
    static constexpr int kNotifyClicked = 0x8200;
    static constexpr int kBlinkMs = 500;

    explicit CLabel(QWidget* parent = nullptr, unsigned staticStyle = SS_LEFT);
    ~CLabel() override;

    virtual CLabel& SetBackground(ui::COLORREF colour, ui::COLORREF gradientTo = 0, bool useGradient = false);
    virtual CLabel& SetTextColor(ui::COLORREF colour);
    virtual CLabel& SetLabelText(const QString& value);
    virtual CLabel& SetBold(bool bold);
    virtual CLabel& SetFaceName(const QString& faceName, int charSet = 0);
    virtual CLabel& SetUnderline(bool underline);
    virtual CLabel& SetItalic(bool italic);
    virtual CLabel& SetPointSize(int points);
    virtual CLabel& SetSunkenEdge(bool on);
    virtual CLabel& SetThinBorder(bool on);
    virtual CLabel& SetTransparentMode(bool on);
    virtual CLabel& BlinkText(bool blink);
    virtual CLabel& BlinkBackground(bool blink);
    virtual CLabel& SetLinkMode(bool link, bool sendNotify);
    virtual CLabel& SetHoverCursor(Qt::CursorShape cursor);
    virtual CLabel& SetRaisedText(bool on, int direction = 1);
    virtual CLabel& SetTextAngle(int degrees, bool on);
    virtual CLabel& SetHighlightColor(ui::COLORREF colour);

    QString GetWindowText() const override { return text; }
    void SetWindowText(const QString& value) override;

    void SetStaticStyle(unsigned style);
    unsigned GetStaticStyle() const { return staticStyle; }

    // State, for the dialogs and for tests.
    ui::COLORREF GetTextColor() const { return textColour; }
    std::optional<ui::COLORREF> GetBackgroundBrush() const { return brush; }
    bool HasGradient() const { return gradient; }
    BlinkKind GetBlinkKind() const { return blinkKind; }
    int GetBlinkPhase() const { return blinkPhase; }
    bool IsBlinkTimerRunning() const { return blinkTimer != 0; }
    bool IsTransparent() const { return transparent; }
    const QFont& LabelFont() const { return labelFont; }
    // The colour the text is painted in now.
    ui::COLORREF PaintedTextColor() const;

    struct Band {
        int left;
        int right; // exclusive
        ui::COLORREF colour;
    };
    // The bands of a gradient over a width: at most 100, in integer steps.
    static std::vector<Band> GradientBands(int width, ui::COLORREF start, ui::COLORREF end);

protected:
    void paintEvent(QPaintEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void RedrawWithParent();
    void RebuildFont();
    void StopBlinkTimer();
    void UpdateClickThrough();
    void UpdateFrame();

    QString text;
    unsigned staticStyle;
    ui::COLORREF textColour;
    ui::COLORREF highlightColour = 0xFFFFFF;
    ui::COLORREF defaultBrush;
    std::optional<ui::COLORREF> brush;
    ui::COLORREF bkColour = 0;
    ui::COLORREF gradientColour = 0;
    bool gradient = false;
    QFont labelFont;
    int blinkPhase = 0;
    int blinkTimer = 0;
    BlinkKind blinkKind = BLINK_NONE;
    bool notify = false;
    std::optional<Qt::CursorShape> hoverCursor;
    bool transparent = false;
    bool rotate = false;
    int angleTenths = 0;
    bool raised = false;
    int raisedDirection = 1;
    bool sunken = false;
    bool border = false;
};
