#pragma once
// The single owner of what the recorder holds of the adapters: the device of
// the selected port, the input ports found at start-up, the current
// receiver (reached only through the facade below) and the caches of input
// status, statistics and demodulation control that the polling thread keeps
// fresh.
//
// Locks, when two are held together, are taken in this order: deviceLock,
// statisticsLock, receiverLock. inputStatusLock is never held with another.

#include "core/DeviceTypes.h"
#include "engine/adapters/AdapterInfoTree.h"
#include "engine/adapters/AdapterManagerContext.h"
#include "engine/receivers/C2DataSlice.h"
#include "engine/receivers/DabServiceEntry.h"
#include "engine/receivers/Receiver.h"
#include "engine/threads/RepeatedFailure.h"
#include "engine/threads/Reporter.h"

#include <vorez/VzDemodPars.h>
#include <vorez/VzDevice.h>
#include <vorez/VzHwFuncDesc.h>
#include <vorez/VzStatistic.h>
#include <vorez/VzTsIpPars.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AdapterListModel;
class CAdapterInfoThread;
class CKelvraApp;
class InfoTreeModel;
class SettingsStore;

// AdapterManager::status values.
inline constexpr std::int32_t ADAPTER_STATUS_OK = 0;
inline constexpr std::int32_t ADAPTER_STATUS_ATTACH_FAILED = 1;
inline constexpr std::int32_t ADAPTER_STATUS_NO_PORT = 2;

class AdapterManager {
public:
    static constexpr int kMaxFunctions = 100;
    static constexpr int kMaxStatistics = 100;

    // What the manager uses; an empty member means the program's own.
    struct Collaborators {
        CKelvraApp* app = nullptr;         // GetKelvraApp()
        SettingsStore* settings = nullptr; // GetSettingsStore()
        Reporter report;                   // ReportMessage
    };
    // How the polling thread runs.
    struct Polling {
        bool startPolling = true; // ScanAdapters starts the polling thread
        std::chrono::milliseconds pollPause{500};
    };

    // The program's one instance (built on first use; see Shutdown).
    static AdapterManager& GetInstance();

    AdapterManager();
    explicit AdapterManager(const Collaborators& collaborators);
    AdapterManager(const Collaborators& collaborators, const Polling& polling);
    // Runs Shutdown when it has not run yet.
    ~AdapterManager();
    AdapterManager(const AdapterManager&) = delete;
    AdapterManager& operator=(const AdapterManager&) = delete;

    // The ordered end: polling thread stopped, receiver deleted, device
    // detached. Called explicitly at program exit; a second call does nothing.
    void Shutdown();

    // ---- Scan, selection, attach and detach ----
    bool ScanAdapters();
    bool FillAdapterCombo(AdapterListModel& list);
    bool SelectAdapter(int index);
    bool AttachSelected();
    bool Detach();
    std::int32_t GetDeviceType() const;
    std::int32_t GetPortNumber() const;
    bool PortHasAsi() const;
    bool PortHasSdi() const;
    bool PortHasDemod() const;
    static bool IsInputPort(const VzHwFuncDesc& descriptor);
    // "%lld_%.2d" of the serial number and the port number.
    static std::string PortKey(const VzHwFuncDesc& descriptor);

    std::int32_t GetStatus() const { return status.load(); }
    bool IsAttached() const { return attached.load(); }
    int GetInputPortCount() const;
    // A copy of the descriptor of an input port; false outside the list.
    bool GetInputPort(int index, VzHwFuncDesc& descriptor) const;
    // The selected port's descriptor; nullptr until a port is selected.
    const VzHwFuncDesc* GetSelectedFunction() const { return selectedFunction.load(); }
    // Items of the attached device, read under the device lock.
    VzResult ReadVpd(const std::string& keyword, std::string& value);
    VzResult GetFirmwareVersion(int& version);

    // ---- Receiver facade ----
    bool CreateReceiver(ReceiverType type);
    VzResult ReadData(void* buffer, int& length);
    void DrainReceiverFifo();
    bool PollOverflow();
    bool StartReception(bool fullReset);
    bool StopReception(bool fifoReset);
    bool ResetInputChannel();
    bool SetSdiReceptionMode(int mode, const std::string& displayName);
    bool ConfigureDemod(const VzDemodPars& parameters, const std::string& displayName, int receiveMode);
    bool SetIpParameters(const VzTsIpPars& parameters, VzResult& result);
    bool SetTunerFrequency(std::int64_t frequencyHz);
    VzResult ConfigureLnb(bool enable, int voltage, bool toneOn);
    bool SelectT2Plp(int plpId);
    bool SelectC2Plp(int plpId);
    bool GetSelectedT2Plp(int& plpId);
    bool GetSelectedC2Plp(int& plpId);
    bool SetT2miOutput(int outputRate, int t2miPid);
    bool SelectDabEtiStream();
    bool SelectDabService(const std::int32_t (&selection)[6]);
    // The current receiver's kind; false when there is none.
    bool GetReceiverType(ReceiverType& type);

    // ---- Port operations of the reception set-up and the main timers ----
    // A usable receiver that is receiving (the worker restarts an always
    // receiving input that a run ending by itself stopped).
    bool IsReceiving();
    // The selected port's stream status (VZ_STREAMID_*) and stream id, asked
    // through the current receiver; only device type 122 answers, others give
    // VOREZ_E_NOT_SUPPORTED. Without a usable receiver RX_REFUSED, without a
    // message (asked twice a second). On failure status is VZ_STREAMID_NONE
    // and the id 0.
    VzResult GetStreamIdStatus(std::int32_t& status, std::int32_t& streamId);
    // Lets the port go before its configuration changes on the device: the
    // current receiver's channel, when there is one (also one whose Init
    // failed), is detached from its port. The receiver stays allocated but
    // is not usable until the next CreateReceiver. False (and an alarm in the
    // message log) when the detach failed; true otherwise.
    bool DetachReceiverChannel();
    // The device-level IO configuration of any port of the attached device
    // (also one other than the selected port), with -1 for the two reserved
    // arguments; the library's result code, VOREZ_E_NOT_ATTACHED without an
    // attached device. Not reported: the caller words the failure.
    VzResult SetDeviceIoConfig(int port, int group, int value, int subValue);
    VzResult GetDeviceIoConfig(int port, int group, int& value, int& subValue);
    // A port of the attached device (any port, not only the selected one)
    // has the capability; false when not attached or the port is unknown.
    bool DevicePortHasCapability(int port, int capability);

    // ---- Status caches (refreshes: polling thread only) ----
    bool RefreshInputStatus();
    void RefreshIoStandard();
    void RefreshStatistics();
    void RefreshDemodControl();

    bool GetInputStatus(std::int64_t& rate, bool& locked, std::int32_t& packetSizeCode);
    bool GetStatisticInt(std::int32_t id, std::int32_t& value, std::int32_t& result);
    bool GetStatisticDouble(std::int32_t id, double& value, std::int32_t& result, std::int32_t subId = -1);
    bool GetStatisticBool(std::int32_t id, bool& value, std::int32_t& result);
    bool GetT2PlpList(std::vector<std::int32_t>& plps);
    bool GetC2PlpList(std::vector<C2DataSlice>& slices);
    bool GetDabServiceList(std::vector<DabServiceEntry>& services);
    bool GetDemodControl(std::int32_t& value0, std::int32_t& value1, std::int32_t& value2, std::int32_t& value3);
    // The DAB list of an ensemble value (sub-channels by increasing id).
    static std::vector<DabServiceEntry> BuildDabServiceList(const VzDabEnsemble& ensemble);

    // ---- Adapter information tree (user-interface thread) ----
    void BuildAdapterInfoTree(InfoTreeModel& tree, bool build);
    std::string FormatStatisticLine(const std::string& label, std::int32_t id, std::int32_t subId,
                                    const std::string& subLabel);
    void SetTreeLine(InfoTreeModel& tree, int parent, const std::string& line, bool build, const std::string& text);

    CAdapterInfoThread& InfoThread() { return *infoThread; }
    CKelvraApp& App() { return app; }
    SettingsStore& Settings() { return settings; }

private:
    friend class AdapterManagerContext;

    void Report(LogLevel level, const std::string& text, bool toStatusBar = false, bool toLog = true);
    void Alarm(const std::string& text) { Report(LOG_ALARM, text); }
    void Warning(const std::string& text) { Report(LOG_WARN, text); }

    bool DetachLocked();
    bool AttachSelectedLocked();
    bool SelectedHasCapability(int cap) const;

    // Under receiverLock: the current receiver when usable and of the kind.
    CReceiver* Usable() const { return receiver && receiverInitialised ? receiver.get() : nullptr; }
    template <typename T>
    T* UsableAs(std::initializer_list<ReceiverType> kinds) const;
    // Runs call(receiver) on a usable receiver of one of the kinds, under
    // receiverLock; otherwise reports notUsable or wrongKind and fails.
    template <typename T, typename F>
    bool WithKind(std::initializer_list<ReceiverType> kinds, const char* wrongKind, const char* notUsable, F&& call);
    // Runs a repeated query of the polling thread; see AdapterManagerContext.
    template <typename F>
    bool Polled(RepeatedFailure<std::string>& failures, F&& query);
    // Under statisticsLock: the first entry with the id and value type (any
    // type for valueType -1), or nullptr.
    const VzStatistic* FindStatistic(std::int32_t id, std::int32_t valueType, std::int32_t subId = -1) const;
    // The cache holds an entry with the id (of any value type).
    bool HasStatistic(std::int32_t id) const;

    CKelvraApp& app;
    SettingsStore& settings;
    const Reporter report;
    bool startPolling;
    bool shutDown = false;

    // The manager's state; each field's guard is named beside it.
    VzDeviceInt device;
    std::atomic<bool> attached{false};
    bool receiverInitialised = false; // receiverLock
    std::atomic<const VzHwFuncDesc*> selectedFunction{nullptr};
    mutable std::mutex deviceLock;
    std::atomic<std::int32_t> status{ADAPTER_STATUS_OK};
    std::vector<VzStatistic> statistics; // statisticsLock
    std::int32_t statisticCount = 0;     // statisticsLock
    mutable std::mutex statisticsLock;
    std::atomic<std::int32_t> demodControl[4] = {};
    std::vector<VzHwFuncDesc> functions; // written by the scan only
    std::int32_t functionCount = 0;
    std::vector<const VzHwFuncDesc*> inputPorts;
    std::atomic<std::int32_t> inputPortCount{0};
    std::int64_t tsRate = 0;         // inputStatusLock
    bool inputLocked = false;        // inputStatusLock
    std::int32_t packetSizeCode = 0; // inputStatusLock
    mutable std::mutex inputStatusLock;
    std::unique_ptr<CReceiver> receiver; // receiverLock
    mutable std::mutex receiverLock;

    // Kept for the refreshes, the read loop and the information tree.
    std::atomic<bool> demodControlRefreshFailed{false};
    std::vector<VzStatistic> statisticsScratch; // deviceLock
    AdapterManagerContext context;              // receiverLock
    // The condition of a failing query: the texts it reported.
    RepeatedFailure<std::string> inputStatusFailures, tsRateFailures, ioStandardFailures, statisticsFailures,
        demodControlFailures;                  // polling thread
    RepeatedFailure<std::string> readRefusals; // receiverLock
    AdapterInfoTree tree;                      // user-interface thread
    std::unique_ptr<CAdapterInfoThread> infoThread;
};
