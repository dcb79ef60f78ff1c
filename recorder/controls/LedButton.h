#pragma once
// A button drawn as a round LED in one of two states, followed by its text.
#include "controls/RGBImageList.h"
#include "ui/ControlId.h"

#include <QPushButton>

class CLedButton : public QPushButton, public ui::TextControl, public ui::CheckControl {
public:
    explicit CLedButton(QWidget* parent = nullptr);

    bool LoadLedBitmap(int resourceId);
    // Redraws at once when the state changes; returns the stored state.
    int SetCheck(int value) override;
    int GetCheck() const override { return state; }

    // The text is drawn as it stands: an "&" is shown, not made a shortcut.
    QString GetWindowText() const override { return caption; }
    void SetWindowText(const QString& text) override;

    // Top row of the LED in a client area this high.
    static int LedTop(int clientHeight, int imageHeight);
    QPoint LedPosition() const;
    int TextOffset() const { return textOffset; }
    int RedrawCount() const { return redraws; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    CRGBImageList images;
    int ledX = 0;
    int textOffset = 20;
    int state = 0;
    int redraws = 0;
    QString caption;
};
