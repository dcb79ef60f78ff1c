#pragma once
// The window on a described set of adapters with every device type that has
// a settings dialog, and a way to run Adapter > Settings with something done
// inside the dialog that opens.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "ui/MenuBar.h"

#include <vorez/VzSim.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace testsupport {

inline const char* const kAdapterSettingsRig = R"(# adapters with settings dialogs
[device 4700160000]
type = 160
port 1 = ASI asi
port 4 = IP ip
[device 4702160000]
type = 2160
port 1 = ASI asi
port 4 = IP ip
[device 4799999000]
type = 99999
category = network
name = Network
port 1 = IP ip
[device 4702110000]
type = 2110
port 1 = IP ip
port 2 = IP ip
[device 4702125000]
type = 2125
port 1 = IP ip
port 2 = IP ip
[device 4702162000]
type = 2162
port 1 = IP ip
port 2 = IP ip
[device 4702135000]
type = 2135
port 1 = DVB-T rf DVB-T
port 1 rate = 24128342
port 1 tuner = 47000000 862000000
port 1 mer = 312
[device 4700235000]
type = 235
category = usb
port 1 = DVB-T rf DVB-T
port 1 rate = 24128342
port 1 tuner = 47000000 862000000
port 1 mer = 287
[device 4700234000]
type = 234
category = usb
port 1 = ATSC rf ATSC QAM-B
port 1 rate = 19392658
port 1 tuner = 47000000 862000000
)";

class AdapterSettingsWindow : public WindowFixture {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(vzsim::LoadConfigText(kAdapterSettingsRig, &error, "rig")) << error;
        WindowFixture::SetUp();
    }

    // Types an address into the four fields of an address control.
    static void TypeAddress(ui::Dialog& d, int id, std::array<const char*, 4> fields)
    {
        for (int i = 0; i < 4; ++i)
            d.Item<VzIpAddr>(id)->Field(i)->setText(QString::fromLatin1(fields[size_t(i)]));
    }

    bool SettingsEnabled() const { return dlg->GetMenu()->IsMenuItemEnabled(ID_ADAPTER_SETTINGS); }

    // Runs Adapter > Settings; act runs inside the dialog that opened, which
    // then ends by Escape unless act ended it. The dialog's title, or empty
    // when none opened.
    QString RunSettings(const std::function<void(ui::Dialog&)>& act = {})
    {
        QString title;
        bool ran = false;
        QTimer::singleShot(0, dlg.get(), [&] {
            ran = true;
            auto* modal = dynamic_cast<ui::Dialog*>(QApplication::activeModalWidget());
            if (modal == nullptr || modal == dlg.get())
                return;
            title = modal->windowTitle();
            if (act)
                act(*modal);
            if (modal->isVisible())
                modal->RouteCommand(ui::IDCANCEL);
        });
        dlg->RouteCommand(ID_ADAPTER_SETTINGS);
        Until([&] { return ran; });
        return title;
    }
};

} // namespace testsupport
