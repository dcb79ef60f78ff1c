#pragma once
// Helpers for the recording-buffer, file-name and file-writer tests: a
// worker that records what reaches it, and transport-stream data that shows
// every lost or repeated packet.

#include "common/TempDir.h"
#include "engine/recording/RawByteBuffer.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/VzBaseThread.h"
#include "support/RecordingMainWindow.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Stands for the worker: records what is posted to it.
class ProbeThread : public VzBaseThread {
public:
    ProbeThread() : VzBaseThread("probe") {}
    bool PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam) override;
    std::vector<testsupport::PostedMessage> Of(int id) const;

protected:
    int OnMessage(ThreadMessage&) override { return -1; }
    bool OnStart(void*, int, std::uint32_t) override { return true; }
    void OnStop() override {}

private:
    mutable std::mutex lock;
    std::vector<testsupport::PostedMessage> posted;
};

// A manual transport-stream recording to dir/rec: one file, no loop, no
// size limit, no deletion of old files.
void UseSingleTsRecording(SettingsStore& s, const testsupport::TempDir& dir);

// `count` packets of `size` bytes: sync byte, PID, continuity counter and
// the packet's number in every payload byte pair, so that each packet is
// unique.
std::vector<std::uint8_t> TsPackets(int count, int size, std::uint32_t firstNumber = 0, int pid = 0x100);

// Commits data in blocks of blockSize as the worker reads it; returns the
// bytes committed (stops when the buffer is full).
std::size_t Commit(RawByteBuffer& buffer, const std::uint8_t* data, std::size_t length, std::size_t blockSize);

std::vector<std::uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace testsupport
