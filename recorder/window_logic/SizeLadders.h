#pragma once
// How the size and free-space displays show a number of MB (units of
// 1048576 bytes): the value text and its unit label.
#include <cstdint>
#include <string>

struct SizeText {
    std::string value;
    std::string unit;
};

// File size and used space: GB from 9000 MB on, whole MB from 1000 MB on.
SizeText FormatSizeMb(double mb);
// Free disk space: GB from 1000 MB on.
SizeText FormatFreeMb(double mb);

// The two size displays of a running recording.
struct ShownSizes {
    std::int32_t fileSizeMb = 0;  // current file, whole MB
    std::int32_t usedSpaceMb = 0; // current file and the run's other files, whole MB
    SizeText file;
    SizeText used;
};
ShownSizes ShowSizesFor(std::uint64_t currentFileBytes, std::uint64_t otherBytes);
