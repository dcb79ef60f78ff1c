/*
 * Checks the rules that map an input's device type and port to the family that handles a
 * modulation or option change, and the small decisions made on the chosen option. The two mappings
 * are separate tables that disagree for some devices, so each is tested on its own. The rest
 * covers which modulations have bandwidths as options, how a selection is reduced for storage, and
 * how a DAB option index picks the ensemble or a service.
 */
#include "window_logic/InputChangeRules.h"

#include <gtest/gtest.h>

namespace {

TEST(InputChangeRules, ModulationChangesAreHandledByDeviceFamily)
{
    struct Case {
        std::int32_t type, port;
        ModulationFamily family;
    };
    // The port matters as well as the type: 238 is multi-standard on port 1 and has no family on
    // port 2, while 236 is cable on both. Types without a rule, such as 99999, give None.
    const Case cases[] = {
        {234, 1, ModulationFamily::Atsc},           {235, 1, ModulationFamily::Terrestrial},
        {2135, 2, ModulationFamily::Terrestrial},   {236, 1, ModulationFamily::Cable},
        {236, 2, ModulationFamily::Cable},          {2136, 1, ModulationFamily::Cable},
        {2139, 1, ModulationFamily::Cable},         {2131, 1, ModulationFamily::MultiStandard},
        {2138, 4, ModulationFamily::MultiStandard}, {331, 1, ModulationFamily::MultiStandard},
        {238, 1, ModulationFamily::MultiStandard},  {238, 2, ModulationFamily::None},
        {2132, 1, ModulationFamily::Satellite},     {2137, 2, ModulationFamily::Satellite},
        {3137, 1, ModulationFamily::Satellite},     {2127, 1, ModulationFamily::None},
        {122, 1, ModulationFamily::None},           {99999, 1, ModulationFamily::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModulationFamilyFor(c.type, c.port), c.family) << c.type << " port " << c.port;
}

TEST(InputChangeRules, OptionChangesAreHandledByDeviceFamily)
{
    struct Case {
        std::int32_t type, port;
        OptionFamily family;
    };
    // Compared with the modulation table, 236 port 2 drops from Cable to None, and 2127 gains Lnb
    // on port 4 but not on port 5. 234 and 235 have a modulation family and no option family.
    const Case cases[] = {
        {2136, 1, OptionFamily::Cable},         {2139, 1, OptionFamily::Cable},
        {236, 1, OptionFamily::Cable},          {236, 2, OptionFamily::None},
        {2132, 3, OptionFamily::Lnb},           {2127, 4, OptionFamily::Lnb},
        {2127, 5, OptionFamily::None},          {2137, 1, OptionFamily::Lnb},
        {3137, 1, OptionFamily::Lnb},           {2131, 1, OptionFamily::MultiStandard},
        {2138, 4, OptionFamily::MultiStandard}, {331, 1, OptionFamily::MultiStandard},
        {238, 1, OptionFamily::MultiStandard},  {238, 2, OptionFamily::None},
        {234, 1, OptionFamily::None},           {235, 1, OptionFamily::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptionFamilyFor(c.type, c.port), c.family) << c.type << " port " << c.port;
}

TEST(InputChangeRules, BandwidthOptionsAndStoredSelections)
{
    // The names have to be told apart closely: "DVB-C2" has bandwidths but "DVB-C(QAM-A)" does
    // not, so a shared beginning is not enough to decide.
    for (const char* m : {"ISDB-T", "DVB-T", "DVB-T2", "DVB-T2 Lite", "DVB-C2", "IQ / OFDM", "IQ / QAM", "T2-MI"})
        EXPECT_TRUE(OptionIsBandwidth(m)) << m;
    for (const char* m : {"DAB", "ATSC", "QAM-B", "DVB-C(QAM-A)", "DVB-S2", "L.3 Full", ""})
        EXPECT_FALSE(OptionIsBandwidth(m)) << m;
    // Only the low byte of a selection survives: 256 becomes 0 and 257 becomes 1.
    EXPECT_EQ(StoredSelection(3), 3);
    EXPECT_EQ(StoredSelection(256), 0);
    EXPECT_EQ(StoredSelection(257), 1);
}

TEST(InputChangeRules, DabOptionZeroIsTheEnsembleAndOthersAService)
{
    DabServiceEntry radio, jazz;
    radio.subChannelId = 1;
    radio.kind = DAB_KIND_MPEG;
    radio.selection[0] = 11;
    jazz.subChannelId = 2;
    jazz.kind = DAB_KIND_DABPLUS;
    jazz.selection[0] = 22;
    jazz.selection[5] = 63;
    // Option 0 is the ensemble, so option n stands for the entry at n - 1: option 2 yields jazz
    // with its kind and selection bytes. With two services, option 3 is past the end and must give
    // an empty result, as must a negative one.
    const std::vector<DabServiceEntry> services = {radio, jazz};

    const auto ensemble = DabChoiceFor(0, services);
    ASSERT_TRUE(ensemble);
    EXPECT_TRUE(ensemble->ensemble);
    EXPECT_EQ(ensemble->format, 0);

    const auto second = DabChoiceFor(2, services);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->ensemble);
    EXPECT_EQ(second->format, DAB_KIND_DABPLUS);
    EXPECT_EQ(second->selection[0], 22);
    EXPECT_EQ(second->selection[5], 63);

    EXPECT_FALSE(DabChoiceFor(3, services)) << "a service the list no longer holds";
    EXPECT_FALSE(DabChoiceFor(-1, services));
    EXPECT_FALSE(DabChoiceFor(1, {}));
}

} // namespace
