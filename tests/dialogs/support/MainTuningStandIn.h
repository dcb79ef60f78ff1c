/*
 * Puts up a dialog with three drop-down lists, an edit field and three labels under the ids of
 * MainTuningControls, so that dialog code addressing those controls by id has real ones to work
 * on. The constructor creates the controls and fills the modulation list. Select then chooses a
 * modulation, rebuilds the constellation list to match and chooses an entry in it.
 */
#pragma once
#include "MainTuningControls.h"
#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"

#include <QRect>
#include <QString>

#include <string>
#include <vector>

namespace testsupport {

// The main window's tuning controls that the tuner settings dialogs drive,
// and nothing else.
class MainStandIn : public ui::Dialog {
public:
    MainStandIn()
    {
        using ui::ControlKind;
        const ui::ControlDef controls[] = {
            {MainTuningControls::kModulation, ControlKind::DropList, nullptr, QRect(0, 0, 100, 24)},
            {MainTuningControls::kConstellation, ControlKind::DropList, nullptr, QRect(110, 0, 100, 24)},
            {MainTuningControls::kChannel, ControlKind::DropList, nullptr, QRect(0, 30, 100, 24)},
            {MainTuningControls::kFrequency, ControlKind::Edit, nullptr, QRect(0, 60, 100, 24)},
            {MainTuningControls::kMhzLabel, ControlKind::Static, "", QRect(110, 60, 40, 24)},
            {MainTuningControls::kFreqLabel, ControlKind::Static, "", QRect(110, 90, 40, 24)},
            {MainTuningControls::kChannelLabel, ControlKind::Static, "", QRect(110, 120, 40, 24)},
        };
        // The controls have to exist before the loop below can add strings to one of them by id.
        ui::CreateControls(*this, controls);
        for (const char* m : {"ATSC", "QAM-B"})
            ComboAddString(MainTuningControls::kModulation, QString::fromLatin1(m));
    }
    // Its modulation and the constellations that go with it.
    void Select(const char* modulation, const char* constellation)
    {
        // The lookup is by whole text, so the argument must be spelled as the constructor added
        // it.
        ComboSetCurSel(MainTuningControls::kModulation,
                       ComboFindStringExact(MainTuningControls::kModulation, QString::fromLatin1(modulation)));
        // Without this reset, the entries of an earlier Select would stay in the list beside the
        // new ones.
        ComboResetContent(MainTuningControls::kConstellation);
        // Wrapping the argument in std::string compares the text and not the pointers. "ATSC"
        // gives one entry, and every other modulation gives the two QAM entries.
        for (const char* c : std::string(modulation) == "ATSC" ? std::vector<const char*>{"8-VSB"}
                                                               : std::vector<const char*>{"64-QAM", "256-QAM"})
            ComboAddString(MainTuningControls::kConstellation, QString::fromLatin1(c));
        ComboSetCurSel(MainTuningControls::kConstellation,
                       ComboFindStringExact(MainTuningControls::kConstellation, QString::fromLatin1(constellation)));
    }
};

} // namespace testsupport
