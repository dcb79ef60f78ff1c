#pragma once
// The settings of a transport-stream-over-IP input: where the stream comes
// from, a source filter, FEC, and for the VZA-2162 dialog dual-link reception
// from a second source. Every change goes into the IP reception record at
// once and is applied by the main window (its UpdateIpSettings), which hands
// the record to the device and keeps the source's profile section.
//
// The main window runs one on the stack:
//     CDta2162AdapterSettingsDlg dlg(this, {&store, [this] { UpdateIpSettings(); }, ipAddress, frequencyEdit, type});
//     dlg.DoModal();
#include "ui/Dialog.h"

#include <cstdint>
#include <functional>

class SettingsStore;
class VzEdit;
class VzIpAddr;
struct VzTsIpPars;

class CDta160AdapterSettingsDlg : public ui::Dialog {
public:
    static constexpr int IDD = 20;
    enum : int {
        IDC_DUAL_LINK = 1405,
        IDC_PORT = 1406,
        IDC_SOURCE_FILTER_PORT = 1407,
        IDC_MULTICAST_ADDRESS = 1408,
        IDC_SOURCE_FILTER_ADDRESS = 1409,
        IDC_FEC = 1410,
        IDC_SECOND_ADDRESS = 1130,
        IDC_SECOND_PORT = 1138,
        IDC_SECOND_SOURCE_FILTER_ADDRESS = 1139,
        IDC_SECOND_SOURCE_FILTER_PORT = 1140,
        IDC_CLOSE = 1106,
    };

    struct Collaborators {
        SettingsStore* settings = nullptr;      // null: GetSettingsStore()
        std::function<void()> updateIpSettings; // the main window applies the record
        VzIpAddr* mainAddress = nullptr;        // the main window's address field, kept in step
        VzEdit* mainPort = nullptr;             // the main window's port field, kept in step
        std::int32_t deviceType = 0;
    };

    CDta160AdapterSettingsDlg(QWidget* parent, Collaborators collaborators);
    ~CDta160AdapterSettingsDlg() override;

    void OnKillfocusMulticastAddress();
    void OnKillfocusPort();
    void OnKillfocusSourceFilterAddress();
    void OnKillfocusSourceFilterPort();
    void OnFecCheck();

protected:
    // The template: 20 for this dialog, 146 for the VZA-2162 one.
    CDta160AdapterSettingsDlg(QWidget* parent, Collaborators collaborators, int templateId);
    void OnInitDialog() override;
    void OnOK() override { EndDialog(ui::IDOK); }

    VzTsIpPars& Record() const;
    void Apply() const;
    // The address of a field into bytes; a refused entry turns it red and
    // gives false. A blank field means "any" where blankIsAny is set.
    bool ReadAddress(VzIpAddr* field, std::uint8_t (&bytes)[4], bool blankIsAny);
    // The same for a UDP port 0 to 65535.
    bool ReadPort(int id, std::uint16_t& port);
    void ShowAddress(VzIpAddr* field, const std::uint8_t (&bytes)[4]);

    Collaborators co;
    VzIpAddr* multicastAddress = nullptr;
    VzIpAddr* sourceFilterAddress = nullptr;
    VzIpAddr* secondAddress = nullptr;
    VzIpAddr* secondSourceFilterAddress = nullptr;
};

class CDta2162AdapterSettingsDlg : public CDta160AdapterSettingsDlg {
public:
    static constexpr int IDD = 146;

    CDta2162AdapterSettingsDlg(QWidget* parent, Collaborators collaborators);

    void OnKillfocusSecondAddress();
    void OnKillfocusSecondPort();
    void OnKillfocusSecondSourceFilterAddress();
    void OnKillfocusSecondSourceFilterPort();
    void OnDualLinkCheck();

protected:
    void OnInitDialog() override;
};
