// Adapter manager: the adapter information tree. Built once when the
// information window opens; afterwards only the lines that change (RF level
// and the demodulator's quality values) are rewritten, each in its own item.
#include "engine/threads/TempString.h"
#include "engine/adapters/AdapterManager.h"

#include "core/ConvertDbmvToDbm.h"
#include "engine/adapters/InfoTreeModel.h"

#include <vorez/VzConstants.h>
#include <vorez/VzDemodPars.h>

#include <cstdarg>
#include <cstdio>

namespace {

const char* SatelliteModulation(int value)
{
    switch (value) {
    case 0:
        return "DVB-S QPSK";
    case 32:
        return "DVB-S2 QPSK";
    case 33:
        return "DVB-S2 8-PSK";
    case 34:
        return "DVB-S2 16-APSK";
    case 35:
        return "DVB-S2 32-APSK";
    default:
        return "-";
    }
}

// The value is an index into the table, whose order is therefore fixed and not sorted by rate: 6
// gives "7/8" and 7 gives "1/4". Anything outside 0 to 12 gives "-".
const char* SatelliteCodeRate(int value)
{
    static const char* const rates[] = {"1/2", "2/3", "3/4", "4/5", "5/6", "6/7", "7/8",
                                        "1/4", "1/3", "2/5", "3/5", "8/9", "9/10"};
    return value >= 0 && value < static_cast<int>(sizeof rates / sizeof rates[0]) ? rates[value] : "-";
}

const char* CableModulation(int value)
{
    switch (value) {
    case 3:
        return "4-QAM";
    case 4:
        return "16-QAM";
    case 5:
        return "32-QAMK";
    case 6:
        return "64-QAM";
    case 7:
        return "128-QAM";
    case 8:
        return "256-QAM";
    default:
        return "-";
    }
}

const char* CableAnnex(int value)
{
    switch (value) {
    case 1:
        return "C (\"Japanese QAM\")";
    case 2:
        return "A (DVB-C)";
    case 3:
        return "B (\"American QAM\")";
    default:
        return "-";
    }
}

// These three tests choose the branch of BuildAdapterInfoTree that adds the demodulator lines. A
// device type in none of them gets just the common lines and, if it has that statistic, the RF
// level.
bool IsMultiStandard(int type) { return type == 331 || type == 2131 || type == 2138; }
bool IsSatellite(int type) { return type == 2127 || type == 2132 || type == 2137 || type == 3137; }
bool IsCable(int type) { return type == 2139; }

} // namespace

// During a build this appends the line and records its item under the line's name; during a
// refresh it rewrites the recorded item. A name that the build did not record is skipped, so a
// refresh cannot add lines, and both passes must use the same name for a line.
void AdapterManager::SetTreeLine(InfoTreeModel& model, int parent, const std::string& line, bool build,
                                 const std::string& text)
{
    if (build) {
        const int id = model.InsertLast(parent, line, text);
        if (id != InfoTreeModel::kNoItem)
            tree.items[line] = id;
    } else if (const int id = tree.Item(line)) {
        model.SetText(id, text);
    }
}

// Makes the text of one error-rate line. An empty result means that HasStatistic denies the id,
// and the caller then leaves the line out. A statistic that exists but cannot be read still gives
// a text, so the build creates an item that a later refresh can fill.
std::string AdapterManager::FormatStatisticLine(const std::string& label, std::int32_t id, std::int32_t subId,
                                                const std::string& subLabel)
{
    if (!HasStatistic(id))
        return std::string();
    // A sub-id of -1 stands for no particular layer or PLP and adds no brackets. With sub-id 3 and
    // label "PLP 3", a value of 0.000012 reads "BER Pre-LDPC [PLP 3]: 1.20e-05".
    std::string name = label;
    if (subId != -1 && !subLabel.empty())
        name += TempString(" [%s]", subLabel.c_str()).str();
    double value = 0;
    std::int32_t result = VOREZ_OK;
    if (GetStatisticDouble(id, value, result, subId))
        return TempString("%s: %.2e", name.c_str(), value).str();
    return TempString("%s: - [%s]", name.c_str(), VzResultName(result)).str();
}

// Serves both passes. With build set it empties the model and creates all the items; without it,
// the fixed part is skipped and the code below rewrites the changing lines through SetTreeLine.
// Sharing that code keeps the line names and formats of the two passes equal.
void AdapterManager::BuildAdapterInfoTree(InfoTreeModel& model, bool build)
{
    if (build) {
        model.Clear();
        // The recorded ids belong to the items just cleared, so they must go before new ones are
        // recorded.
        tree.Forget();
        tree.root = model.InsertLast(InfoTreeModel::kNoItem, "adapter", "Adapter");
        const int root = tree.root;
        // The root stays valid but no changing line is recorded, so a later refresh finds nothing
        // to rewrite.
        if (GetInputPortCount() == 0) {
            model.InsertLast(root, "none", "No input adapters available");
            model.Expand(root);
            return;
        }

        // The part number is always shown, with a substitute text if it cannot be read; a missing
        // EC entry merely leaves its place blank.
        std::string pn;
        std::string ec;
        if (ReadVpd("PN", pn) != VOREZ_OK)
            pn = "PN resource not found";
        if (ReadVpd("EC", ec) != VOREZ_OK)
            ec.clear();
        model.InsertLast(root, "type", TempString("Type: %s %s", pn.c_str(), ec.c_str()).str());

        // The connector is named for input ports alone, and SPI is tested before ASI. Without a
        // selected function both the input and the location line are left out.
        if (const VzHwFuncDesc* f = GetSelectedFunction()) {
            const std::string name = VzDescString(*f, VZ_DESC_IF_LONG);
            const char* format = "Input: %s";
            if (IsInputPort(*f) && f->caps.Has(VZ_CAP_SPI))
                format = "Input: %s on 25p subD";
            else if (IsInputPort(*f) && f->caps.Has(VZ_CAP_ASI))
                format = "Input: %s on BNC";
            model.InsertLast(root, "input", TempString(format, name.c_str()).str());
            model.InsertLast(root, "location",
                             TempString("Location: %s", VzDescString(*f, VZ_DESC_TYPE_LOCATION).c_str()).str());
        }

        // These lines are inserted directly rather than through SetTreeLine, so they are not
        // recorded and keep their text until the next build. An item that cannot be read gets no
        // line.
        int firmware = 0;
        if (GetFirmwareVersion(firmware) == VOREZ_OK)
            model.InsertLast(root, "firmware", TempString("Firmware: V%d", firmware).str());
        std::string item;
        if (ReadVpd("SN", item) == VOREZ_OK)
            model.InsertLast(root, "serial", TempString("Serial#: %s", item.c_str()).str());
        if (ReadVpd("XT", item) == VOREZ_OK)
            model.InsertLast(root, "crystal", TempString("Crystal: %s", item.c_str()).str());
    } else if (!model.Contains(tree.root)) {
        // The root is 0 before the first build, or its item may be gone from the model; either way
        // there is nothing to refresh.
        return;
    }
    const int root = tree.root;

    if (HasStatistic(VZ_STAT_RFLEVEL)) {
        // The level arrives in tenths: a raw -153 is passed to the conversion as -15.3.
        std::int32_t level = 0;
        std::int32_t result = VOREZ_OK;
        if (GetStatisticInt(VZ_STAT_RFLEVEL, level, result))
            SetTreeLine(model, root, "rf", build,
                        TempString("RF Level: %0.1f dBm", ConvertDbmvToDbm(level / 10.0)).str());
        else
            SetTreeLine(model, root, "rf", build, TempString("RF Level: - [%s]", VzResultName(result)).str());
    }

    const int type = GetDeviceType();
    std::int32_t control[4];
    // The satellite and cable branches show modulation details only if this read succeeds. When it
    // fails during a refresh, those lines keep their last text.
    const bool controlValid = GetDemodControl(control[0], control[1], control[2], control[3]);

    if (IsMultiStandard(type)) {
        const auto statLine = [&](const std::string& line, const char* label, std::int32_t id, std::int32_t subId,
                                  const std::string& subLabel) {
            const std::string text = FormatStatisticLine(label, id, subId, subLabel);
            if (!text.empty())
                SetTreeLine(model, root, line, build, text);
        };
        // ISDB-T has three hierarchical layers, shown as separate lines with sub-ids 1, 2 and 4.
        // The suffix keeps their names apart in the item map, for example "ber.previt.A"; other
        // modulations use the plain name and no sub-id.
        const auto layered = [&](const char* line, const char* label, std::int32_t id) {
            if (control[0] == VZ_MOD_ISDBT) {
                statLine(std::string(line) + ".A", label, id, 1, "A");
                statLine(std::string(line) + ".B", label, id, 2, "B");
                statLine(std::string(line) + ".C", label, id, 4, "C");
            } else {
                statLine(line, label, id, -1, "");
            }
        };
        layered("ber.previt", "BER Pre-Viterbi", VZ_STAT_BER_PREVIT);
        layered("ber.prers", "BER Pre-RS", VZ_STAT_BER_PRERS);

        // PLP 0 is the default, also for modulations other than DVB-T2 and DVB-C2 and after a
        // failed query. PLP 3 gives sub-id 3 and the label "PLP 3"; a negative answer gives sub-id
        // -1 and no label.
        int plp = 0;
        bool plpKnown = true;
        if (control[0] == VZ_MOD_DVBT2 && !GetSelectedT2Plp(plp))
            plp = 0;
        else if (control[0] == VZ_MOD_DVBC2 && !GetSelectedC2Plp(plp))
            plp = 0;
        // An automatic choice that the device has not resolved: take any PLP.
        if (plp < 0)
            plpKnown = false;
        const std::int32_t subId = plpKnown ? plp : -1;
        const std::string plpLabel = plpKnown ? TempString("PLP %d", plp).str() : std::string();
        statLine("ber.preldpc", "BER Pre-LDPC", VZ_STAT_BER_PRELDPC, subId, plpLabel);
        statLine("ber.prebch", "BER Pre-BCH", VZ_STAT_BER_PREBCH, subId, plpLabel);
        statLine("ber.postbch", "BER Post-BCH", VZ_STAT_BER_POSTBCH, subId, plpLabel);
    } else if (IsSatellite(type)) {
        if (controlValid) {
            SetTreeLine(model, root, "modtype", build,
                        TempString("Mod Type: %s", SatelliteModulation(control[0])).str());
            SetTreeLine(model, root, "coderate", build,
                        TempString("Code Rate: %s", SatelliteCodeRate(control[1])).str());
        }
        // This branch reads the ratio as an integer in tenths of a dB, so 123 shows as "12.30 dB".
        std::int32_t snr = 0;
        std::int32_t result = VOREZ_OK;
        if (GetStatisticInt(VZ_STAT_SNR, snr, result))
            SetTreeLine(model, root, "snr", build, TempString("SNR: %0.2f dB", snr / 10.0).str());
        else
            SetTreeLine(model, root, "snr", build, TempString("SNR: - [%s]", VzResultName(result)).str());

        // Unlike FormatStatisticLine, this does not ask HasStatistic first: a statistic that the
        // device lacks still gets its line, with the name of the error.
        const auto berLine = [&](const char* line, const char* label, std::int32_t id) {
            double ber = 0;
            std::int32_t r = VOREZ_OK;
            if (GetStatisticDouble(id, ber, r))
                SetTreeLine(model, root, line, build, TempString("%s: %.2e", label, ber).str());
            else
                SetTreeLine(model, root, line, build, TempString("%s: - [%s]", label, VzResultName(r)).str());
        };
        // DVB-S corrects errors with Reed-Solomon, DVB-S2 with LDPC and BCH, hence the different
        // lines. An unreadable demodulator control takes the second path as well.
        if (controlValid && control[0] == VZ_MOD_DVBS_QPSK) {
            berLine("ber.prers", "BER pre-RS", VZ_STAT_BER_PRERS);
        } else {
            berLine("ber.postbch", "BER post-BCH", VZ_STAT_BER_POSTBCH);
            berLine("ber.postldpc", "BER post-LDPC", VZ_STAT_BER_POSTLDPC);
        }
    } else if (IsCable(type)) {
        if (controlValid) {
            SetTreeLine(model, root, "modtype", build, TempString("Mod Type: %s", CableModulation(control[0])).str());
            SetTreeLine(model, root, "annex", build, TempString("J.83 Annex: %s", CableAnnex(control[1])).str());
        }
        // Here the ratio is read as a floating-point number and shown unscaled, while the MER
        // below comes as an integer in tenths: 345 shows as "34.5".
        double snr = 0;
        std::int32_t result = VOREZ_OK;
        if (GetStatisticDouble(VZ_STAT_SNR, snr, result))
            SetTreeLine(model, root, "snr", build, TempString("SNR: %0.2f dB", snr).str());
        else
            SetTreeLine(model, root, "snr", build, TempString("SNR: - [%s]", VzResultName(result)).str());
        std::int32_t mer = 0;
        result = VOREZ_OK;
        if (GetStatisticInt(VZ_STAT_MER, mer, result))
            SetTreeLine(model, root, "mer", build, TempString("MER: %0.1f", mer / 10.0).str());
        else
            SetTreeLine(model, root, "mer", build, TempString("MER: - [%s]", VzResultName(result)).str());
        double ber = 0;
        result = VOREZ_OK;
        if (GetStatisticDouble(VZ_STAT_BER_PRERS, ber, result))
            SetTreeLine(model, root, "ber", build, TempString("BER: %.2e", ber).str());
        else
            SetTreeLine(model, root, "ber", build, TempString("BER: - [%s]", VzResultName(result)).str());
    }

    // Done for a build alone, so that a refresh leaves the root as the user has folded it.
    if (build)
        model.Expand(root);
}
