/*
 * Switches the main window between its channel list and its frequency entry, and reads or sets the
 * tuning controls there. The two mode methods mirror each other: each disables and hides the
 * other's control before showing its own. Without a window the methods do nothing or return an
 * empty text.
 */
#include "MainTuningControls.h"

#include "ui/Dialog.h"

void MainTuningControls::ShowChannelMode() const
{
    if (window == nullptr)
        return;
    window->EnableWindow(kFrequency, false);
    window->ShowWindow(kFrequency, false);
    window->ShowWindow(kFreqLabel, false);
    window->SetDlgItemText(kChannelLabel, QStringLiteral("Channel:"));
    window->ShowWindow(kChannelLabel, true);
    window->EnableWindow(kChannel, true);
    window->ShowWindow(kChannel, true);
    window->ShowWindow(kMhzLabel, false);
}

void MainTuningControls::ShowFrequencyMode() const
{
    if (window == nullptr)
        return;
    window->EnableWindow(kChannel, false);
    window->ShowWindow(kChannel, false);
    window->ShowWindow(kChannelLabel, false);
    window->SetDlgItemText(kFreqLabel, QStringLiteral("Freq:"));
    window->ShowWindow(kFreqLabel, true);
    window->EnableWindow(kFrequency, true);
    window->ShowWindow(kFrequency, true);
    window->SetDlgItemText(kMhzLabel, QStringLiteral("Mhz"));
    window->ShowWindow(kMhzLabel, true);
}

namespace {

std::string SelectedText(const ui::Dialog* window, int id)
{
    // A negative index means nothing is selected, so the list text is not asked for.
    if (window == nullptr || window->ComboGetCurSel(id) < 0)
        return {};
    return window->ComboGetLBText(id, window->ComboGetCurSel(id)).toStdString();
}

} // namespace

std::string MainTuningControls::ModulationText() const { return SelectedText(window, kModulation); }

std::string MainTuningControls::ConstellationText() const { return SelectedText(window, kConstellation); }

void MainTuningControls::SelectChannel(int index) const
{
    if (window != nullptr)
        window->ComboSetCurSel(kChannel, index);
}

void MainTuningControls::ShowFrequency(std::int32_t kHz) const
{
    // Both parts are padded to three digits: 474166 kHz gives "474.166" and 50500 gives "050.500".
    if (window != nullptr)
        window->SetDlgItemText(kFrequency, QString::asprintf("%.3d.%.3d", kHz / 1000, kHz % 1000));
}
