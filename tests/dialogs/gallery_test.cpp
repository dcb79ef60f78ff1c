// Renders every dialog to a PNG under the build folder for looking at, and
// checks that no control lies outside its dialog or on top of another one.
#include "AboutDlg.h"
#include "AdapterInfoDlg.h"
#include "DvbtAdapterSettingsDlg.h"
#include "Dtu234AdapterSettingsDlg.h"
#include "IpAdapterSettingsDlg.h"
#include "MergeFileDlg.h"
#include "PIDFilteringDlg.h"
#include "controls/ProgramResources.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "support/FakeServices.h"
#include "support/MainTuningStandIn.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QGroupBox>
#include <QImage>

namespace {

using namespace testsupport;

class DialogsGalleryTest : public testsupport::QtTest {
protected:
    DialogsGalleryTest() { InstallProgramResources(); }

    // A failed save returns from Shoot alone: this dialog's layout goes unchecked, but the test
    // carries on with the next one.
    void Shoot(ui::Dialog& dlg, const QString& name)
    {
        dlg.show();
        // Pending show and layout events are delivered here, so the picture and the geometry read
        // later are those of the laid-out dialog.
        QCoreApplication::processEvents();
        // The result is not looked at: a folder that cannot be made shows up as a failed save
        // below.
        QDir().mkpath(QStringLiteral(KELVRA_GALLERY_DIR));
        // The macro has to be a quoted string literal, since it is joined with "/" at compile
        // time.
        const QString path = QStringLiteral(KELVRA_GALLERY_DIR "/") + name + QStringLiteral(".png");
        ASSERT_TRUE(dlg.grab().save(path, "PNG")) << path.toStdString();
        // Reads the file back from disk, so a picture that was written but cannot be decoded also
        // fails.
        EXPECT_FALSE(QImage(path).isNull());
        CheckLayout(dlg, name);
    }

    // Visible controls stay inside the dialog, and none but a group box's
    // contents overlaps another.
    static void CheckLayout(QWidget& dlg, const QString& name)
    {
        std::vector<QWidget*> controls;
        // Direct children only: their geometry is in the dialog's own coordinates, so it can be
        // compared with dlg.rect() and with each other. Widgets nested deeper are not looked at.
        for (QWidget* w : dlg.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                controls.push_back(w);
        for (QWidget* w : controls) {
            EXPECT_TRUE(dlg.rect().contains(w->geometry()))
                << name.toStdString() << " " << w->metaObject()->className();
            ExpectTextFits(*w, name);
            // A group box is still checked against the frame and for its siblings, but controls
            // lying on it are siblings that overlap it by design.
            if (qobject_cast<QGroupBox*>(w))
                continue;
            for (QWidget* v : controls) {
                if (v == w || qobject_cast<QGroupBox*>(v))
                    continue;
                // Touching edges pass: a control at x 0 with width 10 covers 0 to 9 and does not
                // meet one starting at 10. Each pair is visited from both sides, so one overlap is
                // reported twice.
                EXPECT_FALSE(w->geometry().intersects(v->geometry()))
                    << name.toStdString() << ": " << w->metaObject()->className() << " and "
                    << v->metaObject()->className();
            }
        }
    }

    // A label or button shows its whole text: a wrapping one has the height
    // its lines need, any other the width.
    static void ExpectTextFits(QWidget& w, const QString& name)
    {
        const auto* label = qobject_cast<QLabel*>(&w);
        // Labels that show a picture or nothing have no text to cut off; a button counts even when
        // its text is empty.
        const bool isText = (label != nullptr && label->pixmap().isNull() && !label->text().isEmpty()) ||
                            qobject_cast<QAbstractButton*>(&w) != nullptr;
        if (!isText)
            return;
        const QString text = label != nullptr ? label->text() : qobject_cast<QAbstractButton*>(&w)->text();
        if (label != nullptr && label->wordWrap())
            EXPECT_LE(label->heightForWidth(w.width()), w.height()) << name.toStdString() << ": " << text.toStdString();
        else
            EXPECT_LE(w.sizeHint().width(), w.width()) << name.toStdString() << ": " << text.toStdString();
    }

    FakeServices services;
};

// Each block destroys its dialogs and stores before the next begins, so settings do not carry over
// between blocks.
TEST_F(DialogsGalleryTest, EveryDialogRendersWithinItsFrame)
{
    {
        CMergeFileDlg dlg;
        dlg.InitDialog();
        dlg.ListAddString(CMergeFileDlg::IDC_FILE_LIST, QStringLiteral("/home/rec/capture_20250614_201500.ts"));
        dlg.ListAddString(CMergeFileDlg::IDC_FILE_LIST, QStringLiteral("/home/rec/capture_20250614_203000.ts"));
        dlg.ShowProgress(1, 2, 45.2);
        Shoot(dlg, QStringLiteral("merge_files"));
    }
    {
        ScopedMemoryProfile profile;
        SettingsStore store;
        store.SetPidFilterString("  101-120  3560  4100  4500-4600  ");
        store.SetPidFilterPositive(true);
        // The dialog gets a pointer to the store, so the store is declared first and is destroyed
        // after it.
        CPIDFilteringDlg dlg(nullptr, {&store});
        dlg.InitDialog();
        Shoot(dlg, QStringLiteral("pid_filtering"));
    }
    {
        CAboutDlg dlg;
        dlg.InitDialog();
        Shoot(dlg, QStringLiteral("about"));
    }
    {
        CAdapterInfoDlg dlg(nullptr, {[](InfoTreeModel& tree, bool) {
                                tree.Clear();
                                // InsertLast returns the id that later calls pass as parent; 0
                                // puts the node at the top level.
                                const int root = tree.InsertLast(0, "root", "VZA-2162 Adapter (serial 4620001234)");
                                tree.Expand(root);
                                const int vpd = tree.InsertLast(root, "vpd", "VPD");
                                tree.Expand(vpd);
                                tree.InsertLast(vpd, "pn", "Part number: VZA-2162-R2");
                                tree.InsertLast(vpd, "ec", "Engineering change: B");
                                tree.InsertLast(root, "loc", "Location: bus 3, slot 0");
                                tree.InsertLast(root, "fw", "Firmware version: 4");
                                const int port = tree.InsertLast(root, "port", "Port 1 (ASI/SDI input)");
                                tree.Expand(port);
                                tree.InsertLast(port, "status", "Input status: locked, 38.015 Mbps");
                                tree.InsertLast(port, "rf", "RF level: -42.5 dBm");
                            }});
        dlg.InitDialog();
        dlg.ShowInfo();
        Shoot(dlg, QStringLiteral("adapter_information"));
    }
    {
        ScopedMemoryProfile profile;
        SettingsStore store;
        *store.GetIpParameters() = {{239, 100, 200, 255}, 65535, {192, 168, 100, 200}, 1234, 2, 1, 2,
                                    {239, 100, 200, 254}, 65534, {192, 168, 100, 201}, 1235};
        CDta160AdapterSettingsDlg single(nullptr, {&store, {}, nullptr, nullptr, 2160});
        single.InitDialog();
        Shoot(single, QStringLiteral("ip_adapter_settings"));
        CDta2162AdapterSettingsDlg dual(nullptr, {&store, {}, nullptr, nullptr, 2162});
        dual.InitDialog();
        Shoot(dual, QStringLiteral("ip_dual_link_adapter_settings"));
    }
    {
        ScopedMemoryProfile profile;
        SettingsStore store;
        store.SetBand(9);
        store.SetChannel(47);
        store.SetFrequencyKHz(858000);
        CTunerSettingsDlg::Collaborators tuner;
        tuner.settings = &store;
        // Whatever number is asked for, the answer is the same: v is set to true, and that value
        // is also the return value.
        tuner.statisticBool = [](std::int32_t, bool& v) { return v = true; };
        // Sets v to 352 and returns true, as 352 != 0.
        tuner.statisticInt = [](std::int32_t, std::int32_t& v) { return (v = 352) != 0; };
        tuner.reporter = [](LogLevel, std::string_view, bool, bool) {};
        CDta2135AdapterSettingsDlg vza2135(nullptr, tuner);
        vza2135.InitDialog();
        Shoot(vza2135, QStringLiteral("vza2135_adapter_settings"));
        // The store is shared by the three dialogs, so it changes only after the previous picture
        // is taken and before the next dialog is built.
        store.SetTuneByChannel(true);
        CDtu235AdapterSettingsDlg vzu235(nullptr, tuner);
        vzu235.InitDialog();
        Shoot(vzu235, QStringLiteral("vzu235_adapter_settings"));
        store.SetTuneByChannel(false);
        store.SetBand(3);
        store.SetModulation(2);
        MainStandIn main; // the dialog shows the main window's modulation
        main.Select("QAM-B", "256-QAM");
        // Set only now, so the two dialogs above were built without this window. It is declared
        // before vzu234 and therefore outlives it.
        tuner.main.window = &main;
        CDtu234AdapterSettingsDlg vzu234(nullptr, tuner);
        vzu234.InitDialog();
        Shoot(vzu234, QStringLiteral("vzu234_adapter_settings"));
    }
}

} // namespace
