#pragma once
// The binary header in front of the frames of an ".sdi" recording file,
// the table of video standards behind it and the frame size.

#include <cstddef>
#include <cstdint>

// What the header needs of the device library's description of a standard.
struct SdiStandardDescription {
    struct Field {
        std::int32_t firstLine = 0;
        std::int32_t lastLine = 0;
        std::int32_t firstActiveLine = 0;
        std::int32_t lastActiveLine = 0;
    };
    bool known = false; // false: the library has no description
    bool twoFields = false;
    std::int32_t linesPerFrame = 0; // lines of both fields
    std::int32_t symbolsPerLine = 0;
    std::int32_t segments[4] = {0, 0, 0, 0};
    std::int32_t link = -1;
    Field field1;
    Field field2;
};

struct VideoStandardInfo {
    std::int32_t code;
    std::uint16_t width;
    std::uint16_t height;
    std::uint32_t rateNumerator;
    std::uint32_t rateDenominator;
    std::uint8_t aspectNumerator;
    std::uint8_t aspectDenominator;
};

// The table entry of a standard code, or nullptr for codes outside it.
const VideoStandardInfo* FindVideoStandard(std::int32_t code);

// Lines x symbols (x 1.25 for 10-bit samples), rounded up to a multiple of 8;
// 8 for a standard without a description.
std::uint32_t SdiFrameSize(const SdiStandardDescription& description, bool tenBit);

struct SdiInterfaceClass {
    std::uint8_t interfaceClass;
    std::uint8_t code; // 0, 1 or 2
};
SdiInterfaceClass SdiInterfaceClassOf(std::int32_t standard, std::int32_t link);

struct SdiFileHeader {
    static constexpr std::uint32_t kMagic = 0x2E736469; // ".sdi"
    static constexpr std::uint16_t kRecordSize = 112;
    static constexpr std::uint8_t kVersion = 1;
    static constexpr std::size_t kBufferSize = 256;
    static constexpr std::uint32_t kSampleMode8Bit = 4096;

    std::uint32_t frameSize = 0;
    std::uint32_t frameCount = 0;
    std::uint8_t interfaceClass = 0;
    std::uint8_t classCodeA = 0;
    std::uint8_t classCodeB = 0;
    std::uint32_t rateNumerator = 0;
    std::uint32_t rateDenominator = 0;
    std::uint8_t aspectNumerator = 0;
    std::uint8_t aspectDenominator = 0;
    bool twoFields = false;
    std::uint8_t bitsPerSample = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t linesPerFrame = 0;
    std::uint16_t segment1 = 0;
    std::uint16_t segment2 = 0;
    std::uint16_t field1[3] = {0, 0, 0};
    std::uint16_t field2[3] = {0, 0, 0};

    // 48 bytes, or 54 for a two-field standard.
    std::size_t Size() const { return twoFields ? 54 : 48; }
    // Packs the header into out (at least kBufferSize bytes); returns its size.
    std::size_t Serialise(std::uint8_t* out) const;
};

SdiFileHeader BuildSdiFileHeader(std::int32_t standard, const SdiStandardDescription& description,
                                 std::int32_t sampleMode, std::uint32_t frameCount);
