/*
 * Checks RefreshInputStatus, which turns one snapshot of the input plus the flags of the previous
 * refresh into a view: LED looks, texts, messages and list actions. What has to survive from one
 * refresh to the next travels in InputStatusFlags, so a test that plays a sequence copies v.flags
 * into the next call, while {} stands for a first refresh. Tuner and Lock build the common
 * snapshots, and tests for other inputs fill the fields themselves.
 */
#include "window_logic/InputStatusModel.h"

#include "support/InputMessagePrint.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// A tuner on port 1 at 38.1 Mbps with packet size code 2, which is shown as 188. The lock fields
// are left alone, so a test has to set them before it expects a signal.
InputStatusSnapshot Tuner(const char* modulation, std::int32_t type = 2131)
{
    InputStatusSnapshot s;
    s.deviceType = type;
    s.port = 1;
    s.portHasDemod = true;
    s.modulation = modulation;
    s.tsRate = 38100000;
    s.packetSizeCode = 2;
    return s;
}

// Sets the RF lock and the general lock flag together. A test that needs them to differ, or needs
// rfLock to stay unset, writes the fields itself.
void Lock(InputStatusSnapshot& s, bool locked)
{
    s.rfLock = locked;
    s.locked = locked;
}

// One pair for the RF lock and one for the signal. A change of lock yields one of each, and the
// comparisons below expect the RF message first.
const InputMessage kSynced{LOG_INFO, "RF input is synchronised", true, true};
const InputMessage kLost{LOG_ALARM, "RF input synchronisation lost", true, true};
const InputMessage kDetected{LOG_INFO, "Input Signal Detected", false, true};
const InputMessage kSignalLost{LOG_ALARM, "Input Signal Lost", false, true};

// Five refreshes in a row: lock, same lock, loss, same loss, lock again. Messages, the flash and
// the list action belong to the changes, whereas the LED follows the state.
TEST(InputStatus, LockGainedAndLostIsReportedOnceWithOneFlashAndThePlpListIsReadAgain)
{
    InputStatusSnapshot s = Tuner("DVB-T2");
    s.t2Plps = {0, 1, 2};
    InputStatusFlags flags;

    Lock(s, true);
    InputStatusView v = RefreshInputStatus(s, flags);
    EXPECT_EQ(v.messages, (InputMessages{kSynced, kDetected}));
    EXPECT_EQ(v.signalLed, LedLook::Normal);
    EXPECT_EQ(v.plpAction, PlpListAction::FillT2Plps);
    EXPECT_EQ(v.plpItems, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(v.holdMs, 0);
    EXPECT_FALSE(v.flashOnce);
    flags = v.flags;
    EXPECT_TRUE(flags.rfSynced && flags.signalDetected && flags.plpListFilled);

    // The snapshot is the same; the flags from the first refresh are what keep the messages and
    // the list fill from coming again.
    v = RefreshInputStatus(s, flags);
    EXPECT_TRUE(v.messages.empty()) << "a lasting lock is not reported again";
    EXPECT_EQ(v.plpAction, PlpListAction::None);
    flags = v.flags;
    // Set by hand as if the PLP had been applied in the meantime, so that the loss below has this
    // flag to clear as well.
    flags.plpApplied = true;

    Lock(s, false);
    v = RefreshInputStatus(s, flags);
    EXPECT_EQ(v.messages, (InputMessages{kLost, kSignalLost}));
    EXPECT_TRUE(v.flashOnce);
    EXPECT_TRUE(v.clearPlpLists);
    EXPECT_TRUE(v.clearPlpEdit);
    EXPECT_EQ(v.signalLed, LedLook::Alarm);
    flags = v.flags;
    // All four flags must fall with the lock, or the next lock would neither be reported nor fill
    // the list again.
    EXPECT_FALSE(flags.rfSynced || flags.plpListFilled || flags.plpApplied || flags.signalDetected);

    v = RefreshInputStatus(s, flags);
    EXPECT_TRUE(v.messages.empty());
    EXPECT_FALSE(v.flashOnce) << "the flash is once per loss";
    flags = v.flags;

    Lock(s, true);
    v = RefreshInputStatus(s, flags);
    EXPECT_EQ(v.messages, (InputMessages{kSynced, kDetected}));
    EXPECT_EQ(v.plpAction, PlpListAction::FillT2Plps) << "read again after the new lock";
}

// The RF lock has no value here, which is not the same as a reported loss: the state is cleared as
// on a loss, but nothing is reported.
TEST(InputStatus, AMissingLockStatisticClearsTheListsWithoutMessages)
{
    InputStatusSnapshot s = Tuner("T2-MI");
    // Set without Lock, so rfLock stays unset. The alarm LED expected below shows that this flag
    // alone does not make a signal on this tuner.
    s.locked = true;
    InputStatusFlags flags;
    flags.rfSynced = true;
    flags.plpListFilled = flags.plpApplied = flags.t2miPlpApplied = true;
    const InputStatusView v = RefreshInputStatus(s, flags);
    EXPECT_FALSE(v.flags.rfSynced);
    EXPECT_FALSE(v.flags.t2miPlpApplied);
    EXPECT_TRUE(v.clearPlpLists);
    EXPECT_FALSE(v.clearPlpEdit) << "T2-MI keeps its PID";
    EXPECT_TRUE(v.messages.empty());
    EXPECT_EQ(v.signalLed, LedLook::Alarm) << "tracked RF without lock is no signal";
}

// Each row is one refresh under lock. The three prepared flag sets show that each kind of list
// work has its own flag that stops it from being repeated.
TEST(InputStatus, TheListsFollowTheModulationAndTheDevice)
{
    struct Case {
        const char* modulation;
        std::int32_t type, port;
        InputStatusFlags flags;
        PlpListAction action;
        std::vector<std::string> items;
        int holdMs;
    };
    InputStatusFlags filled;
    filled.plpListFilled = true;
    InputStatusFlags applied;
    applied.plpApplied = true;
    InputStatusFlags t2miApplied;
    t2miApplied.t2miPlpApplied = true;
    // For DVB-C2 the device decides: 2138 applies the edit field, 2131, 331 and 238 fill the data
    // slices, and 2139 does nothing. On 238 the port counts too, as port 2 gets no list. The
    // lower-case "t2-mi" row shows that case does not matter, and the 1500 ms hold comes with the
    // T2 list on 238 but not with its data slices.
    const Case cases[] = {
        {"DVB-T2", 2131, 1, {}, PlpListAction::FillT2Plps, {"3", "7"}, 0},
        {"DVB-T2 Lite", 238, 1, {}, PlpListAction::FillT2Plps, {"3", "7"}, 1500},
        {"DVB-T2", 2131, 1, filled, PlpListAction::None, {}, 0},
        {"DVB-C2", 2138, 1, {}, PlpListAction::ApplyPlpEdit, {}, 0},
        {"DVB-C2", 2138, 1, applied, PlpListAction::None, {}, 0},
        {"DVB-C2", 2131, 1, {}, PlpListAction::FillDataSlices, {"0", "1"}, 0},
        {"DVB-C2", 331, 1, {}, PlpListAction::FillDataSlices, {"0", "1"}, 0},
        {"DVB-C2", 238, 1, {}, PlpListAction::FillDataSlices, {"0", "1"}, 0},
        {"DVB-C2", 238, 2, {}, PlpListAction::None, {}, 0},
        {"DVB-C2", 2139, 1, {}, PlpListAction::None, {}, 0},
        {"t2-mi", 2131, 1, {}, PlpListAction::ApplyPlpEdit, {}, 0},
        {"T2-MI", 2131, 1, t2miApplied, PlpListAction::None, {}, 0},
        {"DVB-T", 2131, 1, {}, PlpListAction::None, {}, 0},
    };
    for (const Case& c : cases) {
        InputStatusSnapshot s = Tuner(c.modulation, c.type);
        s.port = c.port;
        Lock(s, true);
        // Both lists are present in each row, so the action must come from modulation and device,
        // not from which list has entries. For the slices the outer numbers 0 and 1 are listed;
        // the inner ones do not appear.
        s.t2Plps = {3, 7};
        s.c2Slices = {{0, {1, 2}}, {1, {3}}};
        InputStatusFlags flags = c.flags;
        // The lock counts as already known, so a row tests the list flags and not a fresh lock.
        flags.rfSynced = true;
        const InputStatusView v = RefreshInputStatus(s, flags);
        const std::string what = std::string(c.modulation) + " on " + std::to_string(c.type);
        EXPECT_EQ(v.plpAction, c.action) << what;
        EXPECT_EQ(v.plpItems, c.items) << what;
        EXPECT_EQ(v.holdMs, c.holdMs) << what;
    }
    // Lock without PLPs must leave plpListFilled unset, otherwise PLPs found by a later refresh
    // would not be listed.
    InputStatusSnapshot empty = Tuner("DVB-T2");
    Lock(empty, true);
    const InputStatusView none = RefreshInputStatus(empty, {});
    EXPECT_EQ(none.plpAction, PlpListAction::None) << "no PLP found yet";
    EXPECT_FALSE(none.flags.plpListFilled);
}

TEST(InputStatus, IqAndDabOnTheMultiStandardTunersTrackTheRfLevel)
{
    InputStatusSnapshot s = Tuner("DAB");
    s.tsMode = false;
    s.dabMode = true;
    // Stays true through all the level steps, so the two alarms below can come only from the
    // level: -140 is still a signal, -141 and a missing level are not.
    s.locked = true;
    s.rfLevel = -140;
    EXPECT_EQ(RefreshInputStatus(s, {}).signalLed, LedLook::Normal);
    s.rfLevel = -141;
    EXPECT_EQ(RefreshInputStatus(s, {}).signalLed, LedLook::Alarm);
    s.rfLevel.reset();
    EXPECT_EQ(RefreshInputStatus(s, {}).signalLed, LedLook::Alarm);
    s.deviceType = 2138; // not tracked: the lock flag decides
    EXPECT_EQ(RefreshInputStatus(s, {}).signalLed, LedLook::Normal);

    InputStatusSnapshot iq = Tuner("IQ / OFDM", 2138);
    iq.tsMode = false;
    iq.iqMode = true;
    EXPECT_EQ(RefreshInputStatus(iq, {}).signalLed, LedLook::Normal) << "IQ has no lock flag";

    // On this device the rate stands for the signal: 1 is enough, 0 is none, and the lock flag is
    // not set at all.
    InputStatusSnapshot sdi;
    sdi.deviceType = 351;
    sdi.tsRate = 1;
    EXPECT_EQ(RefreshInputStatus(sdi, {}).signalLed, LedLook::Normal);
    sdi.tsRate = 0;
    EXPECT_EQ(RefreshInputStatus(sdi, {}).signalLed, LedLook::Alarm);
}

// The unit changes at exactly 1000000000, which reads 1.000 Gbps, while 999999000 still reads
// 999.999 Mbps. tsRateMbps keeps its unit throughout: 2500000000 gives 2500.0 beside the text
// 2.500.
TEST(InputStatus, RateIsShownInMbpsOrGbps)
{
    struct Case {
        std::int64_t rate;
        const char* text;
        const char* unit;
    };
    const Case cases[] = {{2500000000, "2.500", "Gbps"},
                          {38100000, "38.100", "Mbps"},
                          {1000000000, "1.000", "Gbps"},
                          {999999000, "999.999", "Mbps"},
                          {0, "0.000", "Mbps"}};
    for (const Case& c : cases) {
        InputStatusSnapshot s;
        s.tsRate = c.rate;
        s.locked = true;
        // Needed for a number to appear: with packet size code 0 the rate text is a dash, whereas
        // a rate of 0 with a known size reads 0.000.
        s.packetSizeCode = 2;
        const InputStatusView v = RefreshInputStatus(s, {});
        EXPECT_EQ(v.rateText, c.text) << c.rate;
        EXPECT_EQ(v.rateUnit, c.unit) << c.rate;
        EXPECT_DOUBLE_EQ(v.tsRateMbps, c.rate / 1e6);
    }
}

TEST(InputStatus, T2miOverflowAndTheIqRateWhileRecording)
{
    InputStatusSnapshot s = Tuner("T2-MI");
    Lock(s, true);
    s.t2miOverflow = 3;
    InputStatusView v = RefreshInputStatus(s, {});
    EXPECT_TRUE(v.hwOverflow);
    EXPECT_FALSE(v.rateText.has_value()) << "no rate shown with T2-MI";
    s.t2miOverflow = 0;
    EXPECT_FALSE(RefreshInputStatus(s, {}).hwOverflow);

    InputStatusSnapshot iq = Tuner("IQ / OFDM", 2138);
    iq.tsMode = false;
    iq.iqMode = true;
    // Shown as the bare number without scaling or unit, and not before recordingActive is set.
    iq.demodControl2 = 9142857;
    EXPECT_FALSE(RefreshInputStatus(iq, {}).rateText.has_value());
    iq.recordingActive = true;
    EXPECT_EQ(RefreshInputStatus(iq, {}).rateText, "9142857");
}

TEST(InputStatus, PacketSizeRawModeAndOtherInputs)
{
    InputStatusSnapshot ts;
    ts.locked = true;
    ts.tsRate = 38000000;
    struct Case {
        std::int32_t code;
        bool raw;
        const char* text;
        // nullopt means the view says nothing about the LED's look, as in raw mode, where the LED
        // is hidden.
        std::optional<LedLook> led;
        bool ledVisible;
        std::uint32_t background;
        bool rateDash;
    };
    const Case cases[] = {
        {2, false, "188", LedLook::Normal, true, 0xE6FFFF, false},
        {3, false, "204", LedLook::Normal, true, 0xE6FFFF, false},
        {0, false, "-", LedLook::Alarm, true, 0xE6FFFF, true},
        {2, true, "Raw", std::nullopt, false, 0x00A0FF, false},
    };
    // The snapshot is shared by the rows, so each pass sets both the code and the raw flag. The
    // raw row has code 2 and still reads "Raw" instead of 188, with the rate kept.
    for (const Case& c : cases) {
        ts.packetSizeCode = c.code;
        ts.rawMode = c.raw;
        const InputStatusView v = RefreshInputStatus(ts, {});
        EXPECT_EQ(v.packetText, c.text) << c.code << c.raw;
        EXPECT_EQ(v.tsSyncLed, c.led) << c.code << c.raw;
        EXPECT_EQ(v.tsSyncLedVisible, c.ledVisible) << c.code << c.raw;
        EXPECT_EQ(v.packetBackground, c.background) << c.code << c.raw;
        EXPECT_TRUE(v.resetPacketTextColour);
        // An absent rate text compares unequal to "-", so false here does not prove that a number
        // is shown.
        EXPECT_EQ(v.rateText == "-", c.rateDash) << c.code << c.raw;
        EXPECT_EQ(v.packetSizeCode, c.code);
    }

    InputStatusSnapshot iq = Tuner("IQ / QAM", 2138);
    iq.tsMode = false;
    iq.iqMode = true;
    const InputStatusView hidden = RefreshInputStatus(iq, {});
    EXPECT_EQ(hidden.tsSyncLedVisible, false);
    EXPECT_EQ(hidden.packetFieldsVisible, false);
    EXPECT_EQ(hidden.packetText, "");

    // Locked and with packet size code 2, yet the sync LED is expected in alarm: with T2-MI those
    // two do not make it normal.
    InputStatusSnapshot t2mi = Tuner("T2-MI");
    Lock(t2mi, true);
    const InputStatusView t = RefreshInputStatus(t2mi, {});
    EXPECT_EQ(t.tsSyncLed, LedLook::Alarm);
    EXPECT_FALSE(t.rateText.has_value()) << "T2-MI keeps its rate field";
}

// A valid signal takes both a known standard and a lock. The steps remove one at a time and watch
// text, flag and LED separately.
TEST(InputStatus, SdiShowsTheDetectedStandardAndIsValidOnlyWithASignal)
{
    InputStatusSnapshot s;
    s.deviceType = 2154;
    s.tsMode = false;
    s.sdiMode = true;
    s.sdiCheckShownAndChecked = true;
    s.locked = true;
    s.ioStandard = 47;
    s.ioSubStandard = 2;
    InputStatusView v = RefreshInputStatus(s, {});
    EXPECT_EQ(v.packetText, "625");
    EXPECT_TRUE(v.flags.sdiSignalValid);
    EXPECT_EQ(v.tsSyncLed, LedLook::Normal);
    EXPECT_EQ(v.writerVideoStandard, 89) << "the old code is passed on as its current one";
    EXPECT_EQ(v.sdiVideoStandard, 89);

    s.locked = false; // known standard, no signal
    // Passes on flags in which sdiSignalValid is true, so the loss of lock has to clear it; the
    // text still names the standard.
    v = RefreshInputStatus(s, v.flags);
    EXPECT_EQ(v.packetText, "625");
    EXPECT_FALSE(v.flags.sdiSignalValid);
    EXPECT_EQ(v.tsSyncLed, LedLook::Alarm);
    EXPECT_EQ(v.rateText, "-");
    EXPECT_EQ(v.sdiVideoStandard, 0);

    s.locked = true;
    s.ioStandard = 34; // not an SDI kind
    v = RefreshInputStatus(s, {});
    EXPECT_EQ(v.packetText, "-");
    EXPECT_FALSE(v.flags.sdiSignalValid);
    EXPECT_FALSE(v.writerVideoStandard.has_value());

    // Code 54 is passed on unchanged, in contrast to 2 above, which becomes 89.
    s.ioStandard = 31; // 12G
    s.ioSubStandard = 54;
    v = RefreshInputStatus(s, {});
    EXPECT_EQ(v.packetText, "2160p60A");
    EXPECT_TRUE(v.flags.sdiSignalValid);
    EXPECT_EQ(v.writerVideoStandard, 54);
    EXPECT_EQ(v.sdiVideoStandard, 54);

    s.ioStandard = 40;
    s.ioSubStandard = 90; // unknown standard
    v = RefreshInputStatus(s, {});
    EXPECT_EQ(v.packetText, "-");
    EXPECT_FALSE(v.flags.sdiSignalValid);
}

// The caller's part is played by hand: the items the view returns are written back to
// serviceItems, which the next refresh compares with the services.
TEST(InputStatus, TheDabServiceListIsRebuiltOnlyWhenItChangesAndNotWhileOpen)
{
    InputStatusSnapshot s = Tuner("DAB", 2138);
    s.tsMode = false;
    s.dabMode = true;
    s.locked = true;
    DabServiceEntry a, b;
    a.subChannelId = 1;
    b.subChannelId = 5;
    s.dabServices = {a, b};
    s.serviceItems = {"Ensemble"};
    // An index into the shown items, where 0 is "Ensemble" and the services start at 1.
    s.dabServiceIndex = 0;

    InputStatusView v = RefreshInputStatus(s, {});
    ASSERT_TRUE(v.serviceItems.has_value());
    EXPECT_EQ(*v.serviceItems, (std::vector<std::string>{"Ensemble", "SubChID 1", "SubChID 5"}));
    EXPECT_EQ(v.serviceSelect, 0);
    EXPECT_FALSE(v.runServiceHandler) << "Ensemble is still there";

    s.serviceItems = *v.serviceItems;
    EXPECT_FALSE(RefreshInputStatus(s, {}).serviceItems.has_value()) << "unchanged";

    s.dabServiceIndex = 2; // "SubChID 5" shown
    DabServiceEntry c;
    c.subChannelId = 3;
    // The new service goes in before "SubChID 5", which moves from index 2 to 3. Selecting by the
    // old index would switch to "SubChID 3", so the text has to be matched.
    s.dabServices = {a, c, b};
    s.serviceListDropped = true;
    EXPECT_FALSE(RefreshInputStatus(s, {}).serviceItems.has_value()) << "open list left alone";
    s.serviceListDropped = false;
    v = RefreshInputStatus(s, {});
    ASSERT_TRUE(v.serviceItems.has_value());
    EXPECT_EQ(v.serviceSelect, 3) << "the shown service is selected again";
    EXPECT_FALSE(v.runServiceHandler);

    s.serviceItems = *v.serviceItems;
    // Index 2 now means "SubChID 3" in the four items written back. It is no longer among the
    // services, so the selection falls to 0 and the handler must run.
    s.dabServices = {a};
    v = RefreshInputStatus(s, {});
    EXPECT_EQ(v.serviceSelect, 0);
    EXPECT_TRUE(v.runServiceHandler) << "the shown service went: back to the ensemble";

    // Beyond the four shown items, so no text can be looked up for it and the index is reset.
    s.dabServiceIndex = 9;
    v = RefreshInputStatus(s, {});
    EXPECT_TRUE(v.dabServiceIndexReset);
}

} // namespace
