#pragma once
// Puts a wrapped loop file back into time order. The file holds the newest
// lap from the loop start up to the end offset and the rest of the previous
// lap from the end offset up to the wrap offset; the copy holds the older
// part first. Only the copy ("<file>.temp", beside the file) is written
// here; the caller gives it the loop file's name. A copy that cannot be
// written whole is removed; a whole one stays for the caller, also when its
// rename fails.

#include "os/WritePlace.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Input kind of a loop file, as far as the re-ordering cares.
enum class LoopFileKind { Sdi, Other };

// What the writer knew of the loop file when it closed it.
struct LoopReorderJob {
    std::string path; // the loop file
    LoopFileKind kind = LoopFileKind::Other;
    std::uint64_t loopStartOffset = 0; // start of a lap: the SDI header length, else 0
    std::uint64_t wrapOffset = 0;      // file position at the last wrap
    std::uint64_t endOffset = 0;       // file position when the file was closed
};

inline std::string LoopReorderTempName(const std::string& path) { return path + ".temp"; }

struct LoopReorderBuffer {
    std::uint8_t* data = nullptr;
    std::size_t size = 0; // at least the largest piece copied
};

// Writes the re-ordered copy of the loop file at place (the job's file,
// reached as the writer reaches it) to LoopReorderTempName of its name in
// the same folder. Non-SDI files
// are copied in pieces of nonSdiPiece bytes, each followed by progress(percent);
// SDI files in pieces of sdiPiece bytes without progress. The older part of a
// non-SDI file starts at its first packet start. *packetSize receives the
// packet size found there. Returns 0 on success, -1 when the loop file cannot
// be read as its offsets say or the copy cannot be written (*error says what).
int WriteReorderedLoopFile(const LoopReorderJob& job, const os::WritePlace& place, LoopReorderBuffer buffer,
                           std::size_t nonSdiPiece, std::size_t sdiPiece, const std::function<void(int)>& progress,
                           std::int32_t* packetSize, std::string* error);

// Transport-stream packet sync in data[0 .. length): the first offset below
// 204 whose byte and the next four packet starts of size 188 (tried first)
// or 204 are all 0x47. With fewer bytes than 1020, only the packet starts
// inside data are tested, and at least one besides the first must be.
// False when none is found.
bool FindPacketSync(const std::uint8_t* data, std::size_t length, std::size_t* offset, int* size);
