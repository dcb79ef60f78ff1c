#pragma once
// The recorder's variables answered from the main window: what each GET
// reads and what each SET does is decided here; the window lends its
// values, its store and its operations through MibWindowState, so that a
// SET does what the operator's controls do.
#include "window_logic/MibTable.h"
#include "core/KelvraApp.h"

#include <vorez/VzTsIpPars.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class SettingsStore;

// The window's values that the variables read, as they are at the moment.
struct MibWindowValues {
    std::vector<std::string> adapterEntries; // the adapter combo box's texts
    int selectedAdapter = -1;                // its selection; -1 none
    int captureChoice = -1;                  // the capture combo box's selection
    bool sdiChecked = false;                 // the SDI check box
    bool signalIndicatorSet = false;         // "Signal"
    bool tsSyncIndicatorSet = false;         // "TS Sync"
    bool portHasSdi = false;                 // the selected port's
    bool portTakesIp = false;                // the selected port's receiver takes IP reception records
    std::int32_t deviceType = 0;             // the selected port's
    std::int64_t inputRate = 0;              // cached input status
    std::int32_t packetSizeCode = 0;         // cached input status: 2 188, 3 204
    std::uint32_t fileDurationSec = 0;
    std::int32_t maxSizeMb = 0;
    std::int32_t maxSizeMbAtStart = 0;
    std::int32_t fileSizeMb = 0;  // of the file being written
    std::int32_t usedSpaceMb = 0; // of the recording
    std::int64_t fileStartTime = 0;
    std::int64_t now = 0;
    std::string fileRunTimeText;
    std::string taskRunTimeText;
    bool recordRequested = false;
    bool scheduleMode = false;
    bool remoteControl = false;
};

// What an input port's kind decides for its variables.
struct MibPortTraits {
    bool hasSdi = false;
    bool takesIp = false; // its receiver takes IP reception records
};

// The adapter's identity items; empty where one cannot be read.
struct MibAdapterIdentity {
    bool hasInputPort = false;
    std::optional<std::string> partNumber;  // VPD "PN"
    std::optional<std::string> changeLevel; // VPD "EC"
    std::optional<std::string> location;
    std::optional<int> firmware;
    std::optional<std::string> serialNumber; // VPD "SN"
    std::optional<std::string> crystal;      // VPD "XT"
};

// The main window as its variables see it. The operations are the window's
// own, each as the operator's control runs it.
class MibWindowState {
public:
    virtual ~MibWindowState() = default;

    virtual MibWindowValues Values() = 0;
    virtual SettingsStore& Store() = 0;
    virtual AppState State() = 0;
    virtual MibAdapterIdentity AdapterIdentity() = 0;
    // The free space in MB, shown and alarmed on as the timer's check does.
    virtual std::int32_t CheckDiskSpace() = 0;

    // Selects adapter entry index and changes to its port; false when refused.
    virtual bool ChooseAdapter(int index) = 0;
    // The kind of the port of adapter entry index.
    virtual MibPortTraits PortTraits(int index) = 0;
    // Checks or clears the SDI check box and sets the input up for it.
    virtual void ChooseSdiMode(bool on) = 0;

    // The selected port's reception and its IP reception record.
    virtual bool StopReception() = 0;
    virtual bool StartReception() = 0;
    virtual bool SetIpParameters(const VzTsIpPars& record) = 0; // false when refused
    virtual void ShowAlarm(const std::string& text) = 0;
    virtual void ShowIpProtocol(std::int32_t mibProtocol) = 0;
    virtual void ShowIpAddress(const std::uint8_t (&address)[4]) = 0;
    virtual void ShowIpPort(std::uint16_t port) = 0;
    virtual void OnKillfocusIpAddress() = 0; // the operator's IP entry taken

    // The recording options. Choose* shows the choice in its control and
    // runs the control's handler.
    virtual void ChooseRecordFile(const std::string& text) = 0;
    virtual void ChooseRecordMode(int mode) = 0;
    virtual void OnRecordMode(int mode) = 0;
    virtual void SetFileDuration(std::uint32_t seconds) = 0; // with its edit
    virtual void SetMaxSizeMb(std::int32_t mb) = 0;          // with its edit
    virtual void ChooseRecordOption(int option) = 0;
    virtual void OnRecordOption(int option) = 0;
    virtual void OnSelchangeAdapter() = 0;
    virtual void ShowLoopFile(bool on) = 0;
    virtual void ShowMaxFiles(std::int32_t count) = 0;
    virtual void ShowEraseAgeHours(std::int32_t hours) = 0;
    virtual void SetDeletionMethod(int method) = 0;
    virtual void ClearEraseChecks() = 0;
    virtual void CheckEraseByCount() = 0; // checks the box and runs its handler
    virtual void CheckEraseByAge() = 0;   // checks the box and runs its handler

    // The PID filter table rebuilt from the store, waited for.
    virtual void ParsePidFilter() = 0;
    virtual void OnPidFilterButton() = 0;

    virtual bool StartRecording() = 0; // false when refused
    virtual void OnStop() = 0;
    virtual void OnScheduleButton() = 0;
    virtual void OnRemoteControlButton() = 0;
};

class WindowMib final : public MibTarget {
public:
    explicit WindowMib(MibWindowState& window) : window(window) {}

    void EnterIpGroup() override;
    MibValue Get(MibVar var, int index) override;
    std::uint8_t Set(MibVar var, int index, const MibValue& value, bool checkOnly,
                     std::span<const MibBinding> earlier) override;

private:
    struct Scene;
    Scene SceneNow();
    void Foresee(const MibBinding& binding, Scene& scene);
    bool Kept(MibVar var, const Scene& scene);
    std::optional<MibValue> InForce(MibVar var, int index, const Scene& scene);
    std::uint8_t RuleAnswer(MibVar var, int index, const MibValue& value, const Scene& scene);
    std::uint8_t Apply(MibVar var, int index, const MibValue& value, const MibWindowValues& v);
    std::int32_t CaptureMethodInForce();
    std::int32_t StoreCaptureMethod();
    std::uint8_t SetIp(MibVar var, const MibValue& value);
    bool ApplyIp();
    void SetPidExpression(const std::string& text);

    MibWindowState& window;
    VzTsIpPars work{};
};

// "Adapter Info: " and the identity items the adapter gives.
std::string MibAdapterInfoText(const MibAdapterIdentity& identity);
