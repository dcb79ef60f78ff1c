// The window's EnableWindow reaches the coloured controls' own enabling, so
// that a disabled field shows the disabled colours and an enabled one its own.
#include "support/QtTestApp.h"

#include "res/HouseColors.h"
#include "controls/VzCombo.h"
#include "controls/VzEdit.h"
#include "controls/VzIpAddr.h"
#include "ui/Dialog.h"

using namespace testsupport;

using testsupport::QtTest;

class DialogEnablingTest : public QtTest {};

TEST_F(DialogEnablingTest, DisablingThroughTheDialogGivesEachColouredControlItsDisabledLook)
{
    ui::Dialog d;
    auto* ip = new VzIpAddr(&d);
    auto* edit = new VzEdit(&d);
    auto* combo = new VzCombo(&d);
    d.AddControl(1128, ip);
    d.AddControl(1109, edit);
    d.AddControl(1102, combo);
    edit->SetBkColor(house::kRejectedBk);

    for (int id : {1128, 1109, 1102})
        d.EnableWindow(id, false);
    EXPECT_EQ(ip->GetBrushColor(), ui::SysColorButtonFace());
    EXPECT_EQ(ip->GetTextColor(), ui::SysColorGrayText());
    EXPECT_EQ(edit->GetBrushColor(), ui::SysColorButtonFace());
    EXPECT_EQ(combo->GetBrushColor(), ui::SysColorButtonFace());
    for (int id : {1128, 1109, 1102})
        EXPECT_FALSE(d.IsWindowEnabled(id)) << id;

    for (int id : {1128, 1109, 1102})
        d.EnableWindow(id, true);
    EXPECT_EQ(ip->GetBrushColor(), house::kNormalBk);
    // A refused entry stays red once enabled again.
    EXPECT_EQ(edit->GetBrushColor(), house::kRejectedBk);
    EXPECT_EQ(combo->GetBrushColor(), house::kNormalBk);
    for (int id : {1128, 1109, 1102})
        EXPECT_TRUE(d.IsWindowEnabled(id)) << id;
}
