// Adapter manager: the receiver facade. Every operation runs the current
// receiver's operation under the receiver lock, once it has made sure that a
// receiver exists, that its Init succeeded and, where only some kinds have
// the operation, that the receiver is of one of them (its own kind, not a
// base's).
#include "engine/adapters/AdapterManager.h"

#include "engine/receivers/DabReceiver.h"
#include "engine/receivers/DemodReceiver.h"
#include "engine/receivers/IpTsReceiver.h"
#include "engine/receivers/RfTsReceiver.h"
#include "engine/receivers/SdiReceiver.h"
#include "engine/threads/TempString.h"

#include <vorez/VzConstants.h>

#include <algorithm>

namespace {

using Guard = std::lock_guard<std::mutex>;

// Kinds are matched by exact GetType value, so a list must name every kind that may take the call.
// RX_TYPE_RF stands in two lists: an RF receiver takes the demodulator calls as well as the PLP,
// T2MI and LNB ones, while RX_TYPE_IQ takes only the demodulator calls.
const std::initializer_list<ReceiverType> kSdiKinds = {RX_TYPE_SDI};
const std::initializer_list<ReceiverType> kDemodKinds = {RX_TYPE_IQ, RX_TYPE_DAB, RX_TYPE_RF};
const std::initializer_list<ReceiverType> kIpKinds = {RX_TYPE_IP};
const std::initializer_list<ReceiverType> kRfTsKinds = {RX_TYPE_RF};
const std::initializer_list<ReceiverType> kDabKinds = {RX_TYPE_DAB};

} // namespace

// Takes no lock itself: the caller holds receiverLock and keeps it for as long as it uses the
// pointer. Null covers an unusable receiver, a kind outside the list and a failed cast alike, so a
// caller that needs to tell these apart calls Usable first.
template <typename T>
T* AdapterManager::UsableAs(std::initializer_list<ReceiverType> kinds) const
{
    CReceiver* r = Usable();
    if (!r || std::find(kinds.begin(), kinds.end(), r->GetType()) == kinds.end())
        return nullptr;
    return dynamic_cast<T*>(r);
}

// Runs call on the receiver with receiverLock held from the checks to the end of the call, so the
// receiver cannot be replaced in between. The mutex is not recursive: call must not go back into
// an operation here that takes receiverLock. False means either a refusal, which raises one of the
// two alarms, or a false from call itself.
template <typename T, typename F>
bool AdapterManager::WithKind(std::initializer_list<ReceiverType> kinds, const char* wrongKind, const char* notUsable,
                              F&& call)
{
    Guard guard(receiverLock);
    // Tested before the kind, because UsableAs answers null for both cases and the wrong alarm
    // would be raised when there is no usable receiver at all.
    if (!Usable()) {
        Alarm(notUsable);
        return false;
    }
    T* typed = UsableAs<T>(kinds);
    if (!typed) {
        Alarm(wrongKind);
        return false;
    }
    return call(*typed);
}

// Replaces the current receiver. When Init fails the new object stays in place with
// receiverInitialised false, so GetReceiverType still answers while ReadData refuses with its "not
// initialized" text. Code that needs both locks must take them in this same order, or two threads
// can deadlock.
bool AdapterManager::CreateReceiver(ReceiverType type)
{
    // The device lock first: a receiver's Init attaches to the device, which
    // a selection on the worker thread must not change at the same time.
    Guard device(deviceLock);
    Guard guard(receiverLock);
    // Cleared before anything can fail, so that a factory that returns null does not leave the
    // flag of the former receiver standing.
    receiverInitialised = false;
    // The old receiver is destroyed before the new one is made; with the single reset below, both
    // would exist at once for a moment.
    receiver.reset();
    readRefusals.Clear();
    receiver.reset(CReceiver::CreateByType(type, context));
    if (!receiver)
        return false;
    receiverInitialised = receiver->Init();
    if (receiverInitialised) {
        Report(LOG_INFO,
               TempString("%s reception mode set on %d port #%d", receiver->GetName().c_str(), GetDeviceType(),
                          GetPortNumber())
                   .str(),
               true, true);
    }
    return receiverInitialised;
}

// Asks only that a receiver exists, not that its Init succeeded. On false, type is left as the
// caller set it.
bool AdapterManager::GetReceiverType(ReceiverType& type)
{
    Guard guard(receiverLock);
    if (!receiver)
        return false;
    type = receiver->GetType();
    return true;
}

// On a refusal neither buffer nor length is touched, so the caller has to look at the result
// before it uses length.
VzResult AdapterManager::ReadData(void* buffer, int& length)
{
    Guard guard(receiverLock);
    if (CReceiver* r = Usable()) {
        // Forgets the last refusal, so that a later one is reported again even with the same text:
        // two refusals in a row give one alarm, but refusal, read, refusal gives two.
        readRefusals.Clear();
        return r->Read(buffer, length);
    }
    // The worker reads in a tight loop: one message per change of condition.
    const char* text = receiver ? "Receiver is not initialized. Cannot read data from FIFO"
                                : "Receiver not allocated! Cannot read data from FIFO";
    if (readRefusals.ShouldReport(text))
        Alarm(text);
    return RX_REFUSED;
}

void AdapterManager::DrainReceiverFifo()
{
    Guard guard(receiverLock);
    if (CReceiver* r = Usable())
        r->DrainFifo();
}

bool AdapterManager::PollOverflow()
{
    Guard guard(receiverLock);
    // What a network device loses is lost on the network, before any FIFO:
    // the input's loss, which it counts, never an overflow of the recorder.
    CReceiver* r = Usable();
    // False also stands for "no usable receiver", so a poll between two receivers reports nothing.
    if (!r || GetDeviceType() == DEVICE_TYPE_NETWORK)
        return false;
    return r->CheckOverflow();
}

bool AdapterManager::StartReception(bool fullReset)
{
    Guard guard(receiverLock);
    if (CReceiver* r = Usable())
        return r->StartReception(fullReset);
    Alarm(receiver ? "Receiver is not initialized. Cannot start reception"
                   : "Receiver not allocated! Cannot start reception");
    return false;
}

bool AdapterManager::StopReception(bool fifoReset)
{
    // Looked at under the lock that guards the receiver's deletion.
    Guard guard(receiverLock);
    // Tests the receiver itself and not Usable: having nothing to stop is a success and raises no
    // warning. Only a receiver that is receiving without being initialised reaches the warning at
    // the end.
    if (!receiver || !receiver->IsReceiving())
        return true;
    if (CReceiver* r = Usable()) {
        // A failure that the receiver reports on its way (a FIFO reset that
        // failed after the channel stopped) is a failed stop.
        context.BeginHold();
        // Messages raised during the stop are held by the context until EndHold, so their levels
        // can be judged together with the return value.
        bool ok = r->StopReception(fifoReset);
        // ok can only turn from true to false here, and the loop does not end early, so each held
        // message is still passed on. A stop that returns true with one LOG_INFO stays true; with
        // a LOG_INFO and a LOG_WARN both are reported and the result is false.
        for (const auto& h : context.EndHold()) {
            ok = ok && h.level != LOG_WARN && h.level != LOG_ALARM;
            Report(h.level, h.text, h.toStatusBar, h.toLog);
        }
        return ok;
    }
    Warning("Receiver is not initialized. Cannot stop reception");
    return false;
}

bool AdapterManager::ResetInputChannel()
{
    Guard guard(receiverLock);
    if (CReceiver* r = Usable())
        return r->ResetChannel();
    Warning("Receiver not allocated! Cannot reset input channel");
    return false;
}

bool AdapterManager::SetSdiReceptionMode(int mode, const std::string& displayName)
{
    // The lambda may capture the arguments by reference because WithKind runs it before returning
    // and does not keep it.
    return WithKind<CSdiReceiver>(kSdiKinds,
                                  "Error: trying to configure the SDI recording parameters with a non-SDI receiver!",
                                  "Receiver not allocated! Cannot configure SDI recording mode",
                                  [&](CSdiReceiver& r) { return r.SetReceptionMode(mode, displayName); });
}

bool AdapterManager::ConfigureDemod(const VzDemodPars& parameters, const std::string& displayName, int receiveMode)
{
    return WithKind<CDemodReceiver>(kDemodKinds,
                                    "Error: trying to configure the demodulation parameters with a non-RF receiver!",
                                    "Receiver not allocated! Cannot configure demodulator", [&](CDemodReceiver& r) {
                                        if (!r.ConfigureDemod(parameters, displayName, receiveMode))
                                            return false;
                                        // Recorded only after the receiver has accepted the
                                        // parameters, and still under receiverLock; a refusal
                                        // leaves the former modulation type in place.
                                        demodControl[0] = parameters.modType;
                                        return true;
                                    });
}

bool AdapterManager::SetIpParameters(const VzTsIpPars& parameters, VzResult& result)
{
    // Gives result a defined value when WithKind refuses before the receiver is asked. The
    // function then returns false with result still VOREZ_OK, so the caller must test the return
    // value first.
    result = VOREZ_OK;
    return WithKind<CIpTsReceiver>(kIpKinds, "Error: trying to configure the IP parameters with a non-IP receiver!",
                                   "Receiver not allocated! Cannot configure IP parameters",
                                   [&](CIpTsReceiver& r) { return r.SetIpParameters(parameters, result); });
}

bool AdapterManager::SetTunerFrequency(std::int64_t frequencyHz)
{
    return WithKind<CDemodReceiver>(kDemodKinds,
                                    "Error: trying to set the demodulator frequency with a non-RF receiver!",
                                    "Receiver not allocated! Cannot set demodulator frequency",
                                    [&](CDemodReceiver& r) { return r.SetTunerFrequency(frequencyHz); });
}

// Makes the same checks in the same order as WithKind, but written out, since the receiver's
// VzResult has to reach the caller and WithKind returns only a bool.
VzResult AdapterManager::ConfigureLnb(bool enable, int voltage, bool toneOn)
{
    Guard guard(receiverLock);
    if (!Usable()) {
        Alarm("Receiver not allocated! Cannot configure LNB");
        return RX_REFUSED;
    }
    auto* rf = UsableAs<CRfTsReceiver>(kRfTsKinds);
    if (!rf) {
        Alarm("Error: trying to configure the LNB with a non-RF TS receiver!");
        return RX_REFUSED;
    }
    return rf->ConfigureLnb(enable, voltage, toneOn);
}

bool AdapterManager::SelectT2Plp(int plpId)
{
    return WithKind<CRfTsReceiver>(kRfTsKinds, "Error: trying to select DVB-T2 PLP with a non-RF TS receiver!",
                                   "Receiver not allocated! Cannot select DVB-T2 PLP",
                                   [&](CRfTsReceiver& r) { return r.SelectT2Plp(plpId); });
}

bool AdapterManager::SelectC2Plp(int plpId)
{
    return WithKind<CRfTsReceiver>(kRfTsKinds, "Error: trying to select DVB-C2 PLP with a non-RF TS receiver!",
                                   "Receiver not allocated! Cannot select DVB-C2 PLP",
                                   [&](CRfTsReceiver& r) { return r.SelectC2Plp(plpId); });
}

// When the call is refused before it reaches the receiver, plpId keeps the caller's value.
bool AdapterManager::GetSelectedT2Plp(int& plpId)
{
    return WithKind<CRfTsReceiver>(kRfTsKinds, "Error: trying to get selected DVB-T2 PLP with a non-RF TS receiver!",
                                   "Receiver not allocated! Cannot get selected DVB-T2 PLP",
                                   [&](CRfTsReceiver& r) { return r.GetSelectedT2Plp(plpId); });
}

bool AdapterManager::GetSelectedC2Plp(int& plpId)
{
    return WithKind<CRfTsReceiver>(kRfTsKinds, "Error: trying to get selected DVB-C2 PLP with a non-RF TS receiver!",
                                   "Receiver not allocated! Cannot get selected DVB-C2 PLP",
                                   [&](CRfTsReceiver& r) { return r.GetSelectedC2Plp(plpId); });
}

bool AdapterManager::SetT2miOutput(int outputRate, int t2miPid)
{
    return WithKind<CRfTsReceiver>(kRfTsKinds, "Error: trying to set T2MI stream selection with a non-RF TS receiver!",
                                   "Receiver not allocated! Cannot set T2MI stream selection",
                                   [&](CRfTsReceiver& r) { return r.SetT2miOutput(outputRate, t2miPid); });
}

bool AdapterManager::SelectDabEtiStream()
{
    return WithKind<CDabReceiver>(kDabKinds, "Error: trying to select DAB ETI stream with a non-DAB receiver!",
                                  "Receiver not allocated! Cannot select DAB ETI stream",
                                  [&](CDabReceiver& r) { return r.SelectEtiStream(); });
}

bool AdapterManager::SelectDabService(const std::int32_t (&selection)[6])
{
    // The receiver is handed a copy it may modify, so the caller's const array stays as it was.
    std::int32_t copy[6];
    std::copy(std::begin(selection), std::end(selection), copy);
    return WithKind<CDabReceiver>(kDabKinds, "Error: trying to select DAB stream with a non-DAB receiver!",
                                  "Receiver not allocated! Cannot select DAB stream",
                                  [&](CDabReceiver& r) { return r.SelectService(copy); });
}

bool AdapterManager::IsReceiving()
{
    Guard guard(receiverLock);
    CReceiver* r = Usable();
    return r && r->IsReceiving();
}

VzResult AdapterManager::GetStreamIdStatus(std::int32_t& status, std::int32_t& streamId)
{
    status = VZ_STREAMID_NONE;
    streamId = 0;
    Guard guard(receiverLock);
    CReceiver* r = Usable();
    if (!r)
        return RX_REFUSED;
    // Locals take the receiver's answer, so a failed query leaves the defaults set above and not
    // half-written values.
    int s = VZ_STREAMID_NONE;
    int id = 0;
    const VzResult result = r->GetStreamIdStatus(s, id);
    if (result == VOREZ_OK) {
        status = s;
        streamId = id;
    }
    return result;
}

// Having no receiver, or no attached channel, counts as detached. A failed detach changes no state
// here.
bool AdapterManager::DetachReceiverChannel()
{
    Guard guard(receiverLock);
    if (!receiver || !receiver->Channel().IsAttached())
        return true;
    if (!receiver->DetachChannel())
        return false;
    // The receiver object is kept but no longer counts as initialised, so operations refuse until
    // CreateReceiver succeeds. Clearing readRefusals lets the next refused read be reported.
    receiverInitialised = false;
    readRefusals.Clear();
    return true;
}

// The device-level operations below act on the attached device itself, under
// the device lock, for ports other than the selected one too.

VzResult AdapterManager::SetDeviceIoConfig(int port, int group, int value, int subValue)
{
    Guard guard(deviceLock);
    return device.SetIoConfig(port, group, value, subValue, -1, -1);
}

VzResult AdapterManager::GetDeviceIoConfig(int port, int group, int& value, int& subValue)
{
    Guard guard(deviceLock);
    return device.GetIoConfig(port, group, value, subValue);
}

bool AdapterManager::DevicePortHasCapability(int port, int capability)
{
    Guard guard(deviceLock);
    VzCaps caps;
    // The order matters: the device is asked only when attached, and caps is looked at only once
    // GetPortCaps has filled it. False can therefore also mean that the capabilities could not be
    // read.
    return attached && device.GetPortCaps(port, caps) == VOREZ_OK && caps.Has(capability);
}
