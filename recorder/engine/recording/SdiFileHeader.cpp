/*
 * Turns a video standard code and the device library's description of it into the header of an
 * ".sdi" file. BuildSdiFileHeader takes rate, aspect and picture size from the table here, and
 * line numbers, segments and frame size from the description; Serialise then packs the result bit
 * by bit. The two sources are independent, so a code missing from the table still gets a header,
 * with zeros in the table's fields.
 */
#include "engine/recording/SdiFileHeader.h"

#include "engine/recording/BitWriter.h"

#include <iterator>

namespace {

// The values follow the field order of VideoStandardInfo. Rates are fractions, so 30000/1001
// stands for about 29.97 a second. The lookup returns the first match, so the order of rows does
// not matter as long as each code appears once.
constexpr VideoStandardInfo kStandards[] = {
    {88, 720, 487, 30000, 1001, 4, 3},    {89, 720, 576, 25, 1, 4, 3},          {80, 1280, 720, 24000, 1001, 16, 9},
    {81, 1280, 720, 24, 1, 16, 9},        {82, 1280, 720, 25, 1, 16, 9},        {83, 1280, 720, 30000, 1001, 16, 9},
    {84, 1280, 720, 30, 1, 16, 9},        {85, 1280, 720, 50, 1, 16, 9},        {86, 1280, 720, 60000, 1001, 16, 9},
    {87, 1280, 720, 60, 1, 16, 9},        {70, 1920, 1080, 24000, 1001, 16, 9}, {71, 1920, 1080, 24, 1, 16, 9},
    {72, 1920, 1080, 25, 1, 16, 9},       {73, 1920, 1080, 30000, 1001, 16, 9}, {74, 1920, 1080, 30, 1, 16, 9},
    {75, 1920, 1080, 24000, 1001, 16, 9}, {76, 1920, 1080, 24, 1, 16, 9},       {77, 1920, 1080, 25, 1, 16, 9},
    {78, 1920, 1080, 30000, 1001, 16, 9}, {79, 1920, 1080, 30, 1, 16, 9},       {67, 1920, 1080, 25, 1, 16, 9},
    {68, 1920, 1080, 30000, 1001, 16, 9}, {69, 1920, 1080, 30, 1, 16, 9},       {56, 1920, 1080, 50, 1, 16, 9},
    {57, 1920, 1080, 50, 1, 16, 9},       {58, 1920, 1080, 60000, 1001, 16, 9}, {59, 1920, 1080, 60000, 1001, 16, 9},
    {60, 1920, 1080, 60, 1, 16, 9},       {61, 1920, 1080, 60, 1, 16, 9},       {50, 3840, 2160, 50, 1, 16, 9},
    {51, 3840, 2160, 50, 1, 16, 9},       {52, 3840, 2160, 60000, 1001, 16, 9}, {53, 3840, 2160, 60000, 1001, 16, 9},
    {54, 3840, 2160, 60, 1, 16, 9},       {55, 3840, 2160, 60, 1, 16, 9},       {62, 3840, 2160, 24000, 1001, 16, 9},
    {63, 3840, 2160, 24, 1, 16, 9},       {64, 3840, 2160, 25, 1, 16, 9},       {65, 3840, 2160, 30000, 1001, 16, 9},
    {66, 3840, 2160, 30, 1, 16, 9},
};

// Keeps the low 16 bits without a range check: 65536 would become 0.
std::uint16_t Low16(std::int32_t value) { return static_cast<std::uint16_t>(value); }

void FieldEntry(const SdiStandardDescription::Field& field, std::uint16_t out[3])
{
    out[0] = Low16(field.lastLine - field.firstLine);
    out[1] = Low16(field.firstActiveLine);
    out[2] = Low16(field.lastActiveLine - field.firstActiveLine);
}

} // namespace

const VideoStandardInfo* FindVideoStandard(std::int32_t code)
{
    for (const auto& entry : kStandards)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

std::uint32_t SdiFrameSize(const SdiStandardDescription& description, bool tenBit)
{
    // Multiplied in 64 bits so that large values do not overflow; -1 marks a missing description
    // and ends in the same fallback as a zero product.
    std::int64_t bytes = description.known ? std::int64_t{description.linesPerFrame} * description.symbolsPerLine : -1;
    if (bytes > 0 && tenBit)
        bytes = bytes * 5 / 4; // 1.25 bytes a symbol, truncated
    if (bytes <= 0)
        return 8;
    // For example, 1125 lines of 4400 symbols are 4950000 bytes, 6187500 with 10-bit samples, and
    // 6187504 after rounding up to a multiple of 8.
    return static_cast<std::uint32_t>((bytes + 7) / 8 * 8);
}

SdiInterfaceClass SdiInterfaceClassOf(std::int32_t standard, std::int32_t link)
{
    if (standard == 88 || standard == 89)
        return {0, 0};
    if (standard >= 56 && standard <= 61)
        return {3, 1};
    // The cast turns a negative link, such as the default -1, into a large number, so just links 0
    // and 1 get class 3 and an unset link gets class 5.
    if (standard >= 50 && standard <= 55)
        return static_cast<std::uint32_t>(link) <= 1 ? SdiInterfaceClass{3, 1} : SdiInterfaceClass{5, 2};
    if (standard >= 62 && standard <= 66)
        return {5, 2};
    // Every code not caught above ends here, including codes that are not in the table.
    return {2, 0};
}

SdiFileHeader BuildSdiFileHeader(std::int32_t standard, const SdiStandardDescription& description,
                                 std::int32_t sampleMode, std::uint32_t frameCount)
{
    SdiFileHeader header;
    if (const VideoStandardInfo* info = FindVideoStandard(standard)) {
        header.rateNumerator = info->rateNumerator;
        header.rateDenominator = info->rateDenominator;
        header.aspectNumerator = info->aspectNumerator;
        header.aspectDenominator = info->aspectDenominator;
        header.width = info->width;
        header.height = info->height;
    }
    // Any mode other than the 8-bit one counts as 10-bit, which affects both the frame size and
    // bitsPerSample.
    const bool tenBit = sampleMode != static_cast<std::int32_t>(SdiFileHeader::kSampleMode8Bit);
    header.frameSize = SdiFrameSize(description, tenBit);
    header.frameCount = frameCount;
    const SdiInterfaceClass cls = SdiInterfaceClassOf(standard, description.link);
    header.interfaceClass = cls.interfaceClass;
    header.classCodeA = cls.code;              // 0, 1, 2
    header.classCodeB = cls.code == 2 ? 1 : 0; // 0, 0, 1
    header.twoFields = description.twoFields;
    header.bitsPerSample = tenBit ? 10 : 8;
    header.linesPerFrame = Low16(description.linesPerFrame);
    header.segment1 = Low16(description.segments[0]);
    header.segment2 = Low16(description.segments[1]);
    FieldEntry(description.field1, header.field1);
    // For a single field, field2 keeps its zeros, and Serialise leaves it out.
    if (description.twoFields)
        FieldEntry(description.field2, header.field2);
    return header;
}

// The order and widths of these calls are the file format. Groups smaller than a byte are filled
// up with zero bits, as in 5 + 2 + 2 + 2 + 5 = 16. Up to and including field1 the widths add up to
// 384 bits, the 48 bytes that Size() gives; a change here must be repeated there.
std::size_t SdiFileHeader::Serialise(std::uint8_t* out) const
{
    BitWriter bits(out, kBufferSize);
    bits.Put(kMagic, 32);
    bits.Put(0, 8);
    bits.Put(kRecordSize, 16);
    bits.Put(kVersion, 8);
    bits.Put(frameSize, 32);
    bits.Put(frameCount, 32);
    bits.Put(0, 8);
    bits.Put(interfaceClass, 5);
    bits.Put(0, 2);
    bits.Put(classCodeA, 2);
    bits.Put(classCodeB, 2);
    bits.Put(0, 5);
    bits.Put(rateNumerator, 32);
    bits.Put(rateDenominator, 32);
    bits.Put(aspectNumerator, 8);
    bits.Put(aspectDenominator, 8);
    bits.Put(twoFields ? 1 : 0, 1);
    bits.Put(0, 4);
    bits.Put(0, 1);
    bits.Put(0, 2);
    bits.Put(bitsPerSample, 8);
    bits.Put(width, 16);
    bits.Put(height, 16);
    bits.Put(twoFields ? 2 : 1, 2);
    bits.Put(0, 1);
    bits.Put(0, 5);
    bits.Put(linesPerFrame, 16);
    bits.Put(segment1, 16);
    bits.Put(segment2, 16);
    for (std::uint16_t v : field1)
        bits.Put(v, 16);
    // The second field adds 3 x 16 bits, which makes 54 bytes; the twoFields bit written earlier
    // tells the two lengths apart.
    if (twoFields)
        for (std::uint16_t v : field2)
            bits.Put(v, 16);
    return bits.Flush() / 8;
}
