/*
 * Builds and runs two dialogs for IP reception from one layout function and one base class, the
 * second adding a second source and a dual-link switch. Opening fills the controls from the record
 * that Record() returns. When a field loses the focus its entry is parsed first and reaches the
 * record only if accepted, and Apply() then brings the main window in step and calls its update
 * callback. A refused entry turns the field red and leaves the record as it was.
 */
#include "IpAdapterSettingsDlg.h"

#include "res/HouseColors.h"
#include "controls/VzEdit.h"
#include "controls/VzIpAddr.h"
#include "window_logic/InputIpEntry.h"
#include "core/DeviceTypes.h"
#include "engine/settings/SettingsStore.h"
#include "ui/DialogTemplate.h"

#include <QLineEdit>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using C = CDta160AdapterSettingsDlg;
using ui::ControlDef;
using ui::ControlKind;

constexpr int kWidth = 640;
// A group starts at x 10 and is 305 wide, so the first column ends at 315; the second starts 5
// further, at 320, and ends at 625 of the 640.
constexpr int kColumn = 315; // left edge of the second column

// One group of an address and a port; the groups of both dialogs share it.
void AddGroup(std::vector<ControlDef>& out, const char* title, const char* addressLabel, int x, int y, int addressId,
              int portId)
{
    // Frames and labels carry the id -1; only the address and port fields get an id that handlers
    // and readers can look up.
    out.push_back({-1, ControlKind::GroupBox, title, QRect(x, y, 305, 100)});
    out.push_back({-1, ControlKind::Static, addressLabel, QRect(x + 12, y + 30, 112, 24)});
    out.push_back({addressId, ControlKind::Custom, nullptr, QRect(x + 128, y + 28, 164, 28)});
    out.push_back({-1, ControlKind::Static, "Port:", QRect(x + 12, y + 66, 112, 24)});
    out.push_back({portId, ControlKind::Custom, nullptr, QRect(x + 128, y + 64, 90, 28)});
}

const char* const kFecText = "Try to apply error correction with the FEC streams received on Port+2 and Port+4";

std::vector<ControlDef> Template(int templateId)
{
    std::vector<ControlDef> t;
    // Only the base dialog's id selects the short layout; any other id gets the one with both
    // sources.
    if (templateId == C::IDD) {
        AddGroup(t, "Reception Setting", "IP Address:", 10, 10, C::IDC_MULTICAST_ADDRESS, C::IDC_PORT);
        AddGroup(t, "IP Source Filter Setting", "IP Address:", kColumn + 5, 10, C::IDC_SOURCE_FILTER_ADDRESS,
                 C::IDC_SOURCE_FILTER_PORT);
        t.push_back({C::IDC_FEC, ControlKind::CheckBox, kFecText, QRect(14, 122, kWidth - 28, 24)});
        t.push_back({C::IDC_CLOSE, ControlKind::DefaultButton, "Close", QRect(kWidth - 114, 158, 100, 28)});
        return t;
    }
    AddGroup(t, "Reception Setting", "Multicast group:", 10, 10, C::IDC_MULTICAST_ADDRESS, C::IDC_PORT);
    AddGroup(t, "Reception Setting #2", "Multicast group:", kColumn + 5, 10, C::IDC_SECOND_ADDRESS, C::IDC_SECOND_PORT);
    AddGroup(t, "IP Source Filter Setting", "IP Address:", 10, 120, C::IDC_SOURCE_FILTER_ADDRESS,
             C::IDC_SOURCE_FILTER_PORT);
    AddGroup(t, "IP Source Filter Setting #2", "IP Address:", kColumn + 5, 120, C::IDC_SECOND_SOURCE_FILTER_ADDRESS,
             C::IDC_SECOND_SOURCE_FILTER_PORT);
    t.push_back({C::IDC_FEC, ControlKind::CheckBox, kFecText, QRect(14, 232, kWidth - 28, 24)});
    t.push_back({C::IDC_DUAL_LINK, ControlKind::CheckBox, "Dual link reception", QRect(14, 262, 300, 24)});
    t.push_back({C::IDC_CLOSE, ControlKind::DefaultButton, "Close", QRect(kWidth - 114, 298, 100, 28)});
    return t;
}

bool IsAddressId(int id)
{
    // Decides which class a Custom control becomes, so a new address field must be listed here or
    // it is created as a plain edit.
    return id == C::IDC_MULTICAST_ADDRESS || id == C::IDC_SOURCE_FILTER_ADDRESS || id == C::IDC_SECOND_ADDRESS ||
           id == C::IDC_SECOND_SOURCE_FILTER_ADDRESS;
}

} // namespace

// IDD is this class's own 20 here; the derived class passes its 146 straight to the protected
// constructor.
CDta160AdapterSettingsDlg::CDta160AdapterSettingsDlg(QWidget* parent, Collaborators collaborators)
    : CDta160AdapterSettingsDlg(parent, std::move(collaborators), IDD)
{
}

CDta160AdapterSettingsDlg::CDta160AdapterSettingsDlg(QWidget* parent, Collaborators collaborators, int templateId)
    : ui::Dialog(parent),
      co(std::move(collaborators))
{
    const bool dual = templateId == CDta2162AdapterSettingsDlg::IDD;
    SetWindowText(dual ? QStringLiteral("VZA-2162 Adapter Settings") : QStringLiteral("VZA-160/2160 Adapter Settings"));
    // The height is the bottom of the Close button plus 12: 298 + 28 + 12 = 338, or 158 + 28 + 12
    // = 198.
    setFixedSize(kWidth, dual ? 338 : 198);
    const std::vector<ControlDef> controls = Template(templateId);
    ui::CreateControls(*this, controls, [this](const ControlDef& d, QWidget* p) -> QWidget* {
        // Only Custom entries are built by this callback; for the other kinds it returns no
        // widget.
        if (d.kind != ControlKind::Custom)
            return nullptr;
        if (!IsAddressId(d.id))
            return new VzEdit(p);
        auto* field = new VzIpAddr(p);
        // The address fields are kept as members for later reads and writes. The last branch can
        // only be the second source filter, because IsAddressId let just four ids through. In the
        // short layout both second pointers stay null, so base class code must not use them.
        if (d.id == IDC_MULTICAST_ADDRESS)
            multicastAddress = field;
        else if (d.id == IDC_SOURCE_FILTER_ADDRESS)
            sourceFilterAddress = field;
        else if (d.id == IDC_SECOND_ADDRESS)
            secondAddress = field;
        else
            secondSourceFilterAddress = field;
        return field;
    });
    // These handlers serve controls that both layouts contain; those of the second source are
    // attached by the derived constructor.
    OnKillFocus(IDC_MULTICAST_ADDRESS, [this] { OnKillfocusMulticastAddress(); });
    OnKillFocus(IDC_PORT, [this] { OnKillfocusPort(); });
    OnKillFocus(IDC_SOURCE_FILTER_ADDRESS, [this] { OnKillfocusSourceFilterAddress(); });
    OnKillFocus(IDC_SOURCE_FILTER_PORT, [this] { OnKillfocusSourceFilterPort(); });
    OnCommand(IDC_FEC, [this] { OnFecCheck(); });
    OnCommand(IDC_CLOSE, [this] { EndDialog(ui::IDOK); });
}

// Members are destroyed only after this body, so co and the field pointers still exist while the
// window is taken down.
CDta160AdapterSettingsDlg::~CDta160AdapterSettingsDlg() { DestroyWindow(); }

VzTsIpPars& CDta160AdapterSettingsDlg::Record() const
{
    // Looked up at each call and returned by reference, so a write through it changes the store's
    // record directly. The store must have a record, since the pointer is dereferenced.
    return *(co.settings != nullptr ? *co.settings : GetSettingsStore()).GetIpParameters();
}

void CDta160AdapterSettingsDlg::Apply() const
{
    // The main window reads the address and the port from its own fields
    // when it applies the record; they show what the record holds.
    const VzTsIpPars& r = Record();
    if (co.mainAddress != nullptr)
        co.mainAddress->SetAddress(r.ip[0], r.ip[1], r.ip[2], r.ip[3]);
    if (co.mainPort != nullptr)
        co.mainPort->setText(QString::asprintf("%d", r.port));
    // Has to come after the two fields are set, or the main window would take the previous address
    // and port from them.
    if (co.updateIpSettings)
        co.updateIpSettings();
}

void CDta160AdapterSettingsDlg::ShowAddress(VzIpAddr* field, const std::uint8_t (&bytes)[4])
{
    field->SetAddress(bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool CDta160AdapterSettingsDlg::ReadAddress(VzIpAddr* field, std::uint8_t (&bytes)[4], bool blankIsAny)
{
    // Parsed into a temporary, so a refused entry never leaves bytes half overwritten.
    std::optional<IpAddressBytes> read;
    if (blankIsAny && field->IsBlank()) {
        read = IpAddressBytes{};
    } else {
        std::array<std::string, 4> fields;
        for (int i = 0; i < 4; ++i)
            fields[size_t(i)] = field->Field(i)->text().toStdString();
        read = ParseIpAddressFields(fields);
    }
    // The colour is set on both outcomes, so a corrected entry loses its red again.
    field->SetBkColor(read ? house::kNormalBk : house::kRejectedBk);
    if (!read)
        return false;
    std::copy(read->begin(), read->end(), bytes);
    return true;
}

bool CDta160AdapterSettingsDlg::ReadPort(int id, std::uint16_t& port)
{
    // A port above 65535 is refused, not cut to its low 16 bits.
    const std::optional<std::uint16_t> read = ParseUdpPort(GetDlgItemText(id).toStdString());
    // The id must belong to a control the constructor created as VzEdit; port keeps its old value
    // when the text is refused.
    Item<VzEdit>(id)->SetBkColor(read ? house::kNormalBk : house::kRejectedBk);
    if (read)
        port = *read;
    return read.has_value();
}

void CDta160AdapterSettingsDlg::OnInitDialog()
{
    const VzTsIpPars& r = Record();
    ShowAddress(multicastAddress, r.ip);
    SetDlgItemText(IDC_PORT, QString::asprintf("%d", r.port));
    // Only the value 1 shows as checked; OnFecCheck writes back 1 or 0.
    CheckDlgButton(IDC_FEC, r.fecMode == 1 ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    ShowAddress(sourceFilterAddress, r.srcIp);
    SetDlgItemText(IDC_SOURCE_FILTER_PORT, QString::asprintf("%d", r.srcPort));
    // With a network device the source filter port is shown but can't be edited; the filter
    // address stays open.
    if (co.deviceType == DEVICE_TYPE_NETWORK)
        EnableWindow(IDC_SOURCE_FILTER_PORT, false);
}

void CDta160AdapterSettingsDlg::OnKillfocusMulticastAddress()
{
    VzTsIpPars& r = Record();
    // The reception address may not use the blank shortcut, unlike the source filter. An accepted
    // entry is applied even when it equals the stored one.
    if (ReadAddress(multicastAddress, r.ip, false))
        Apply();
}

void CDta160AdapterSettingsDlg::OnKillfocusPort()
{
    VzTsIpPars& r = Record();
    if (ReadPort(IDC_PORT, r.port))
        Apply();
}

void CDta160AdapterSettingsDlg::OnKillfocusSourceFilterAddress()
{
    if (ReadAddress(sourceFilterAddress, Record().srcIp, true))
        Apply();
}

void CDta160AdapterSettingsDlg::OnKillfocusSourceFilterPort()
{
    if (ReadPort(IDC_SOURCE_FILTER_PORT, Record().srcPort))
        Apply();
}

void CDta160AdapterSettingsDlg::OnFecCheck()
{
    Record().fecMode = IsDlgButtonChecked(IDC_FEC) == ui::BST_CHECKED ? 1 : 0;
    Apply();
}

// IDD is this class's 146, hiding the base's 20. The base constructor has created the second
// source's controls by the time the handlers below are attached.
CDta2162AdapterSettingsDlg::CDta2162AdapterSettingsDlg(QWidget* parent, Collaborators collaborators)
    : CDta160AdapterSettingsDlg(parent, std::move(collaborators), IDD)
{
    OnKillFocus(IDC_SECOND_ADDRESS, [this] { OnKillfocusSecondAddress(); });
    OnKillFocus(IDC_SECOND_PORT, [this] { OnKillfocusSecondPort(); });
    OnKillFocus(IDC_SECOND_SOURCE_FILTER_ADDRESS, [this] { OnKillfocusSecondSourceFilterAddress(); });
    OnKillFocus(IDC_SECOND_SOURCE_FILTER_PORT, [this] { OnKillfocusSecondSourceFilterPort(); });
    OnCommand(IDC_DUAL_LINK, [this] { OnDualLinkCheck(); });
}

void CDta2162AdapterSettingsDlg::OnInitDialog()
{
    // Fills the first source, FEC and the network device rule; what follows adds just the second
    // source.
    CDta160AdapterSettingsDlg::OnInitDialog();
    const VzTsIpPars& r = Record();
    ShowAddress(secondAddress, r.ip2);
    SetDlgItemText(IDC_SECOND_PORT, QString::asprintf("%d", r.port2));
    ShowAddress(secondSourceFilterAddress, r.srcIp2);
    SetDlgItemText(IDC_SECOND_SOURCE_FILTER_PORT, QString::asprintf("%d", r.srcPort2));
    CheckDlgButton(IDC_DUAL_LINK, r.mode == 2 ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    // Called to enable or grey the second source's fields, but the handler also writes mode and
    // calls Apply(). Opening this dialog therefore updates the main window, and a stored mode
    // other than 2 becomes 0.
    OnDualLinkCheck();
}

void CDta2162AdapterSettingsDlg::OnKillfocusSecondAddress()
{
    if (ReadAddress(secondAddress, Record().ip2, false))
        Apply();
}

void CDta2162AdapterSettingsDlg::OnKillfocusSecondPort()
{
    if (ReadPort(IDC_SECOND_PORT, Record().port2))
        Apply();
}

void CDta2162AdapterSettingsDlg::OnKillfocusSecondSourceFilterAddress()
{
    if (ReadAddress(secondSourceFilterAddress, Record().srcIp2, true))
        Apply();
}

void CDta2162AdapterSettingsDlg::OnKillfocusSecondSourceFilterPort()
{
    if (ReadPort(IDC_SECOND_SOURCE_FILTER_PORT, Record().srcPort2))
        Apply();
}

void CDta2162AdapterSettingsDlg::OnDualLinkCheck()
{
    const int check = IsDlgButtonChecked(IDC_DUAL_LINK);
    // Any other check state leaves the mode and the fields alone, though Apply() still runs.
    if (check == ui::BST_CHECKED || check == ui::BST_UNCHECKED) {
        const bool dual = check == ui::BST_CHECKED;
        // The second source's values stay in the record either way.
        Record().mode = dual ? 2 : 0;
        for (int id :
             {IDC_SECOND_ADDRESS, IDC_SECOND_PORT, IDC_SECOND_SOURCE_FILTER_ADDRESS, IDC_SECOND_SOURCE_FILTER_PORT})
            EnableWindow(id, dual);
    }
    Apply();
}
