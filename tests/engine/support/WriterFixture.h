#pragma once
// A file writer on a private directory, with a fake clock, a recording main
// window and a probe worker. Tests drive its write passes directly unless
// they start its thread.

#include "common/TempDir.h"
#include "common/FakeClock.h"
#include "support/RecordingMainWindow.h"
#include "support/WriterSupport.h"

#include "core/KelvraApp.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/recording/SeriesClaim.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

inline std::string FileIndexValue() { return ResString(1365); }

class WriterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseSingleTsRecording(s, dir);
        s.SetMaxFiles(0);
        s.SetPidFilterPositive(true); // with an empty table: every packet is kept
        NewWriter();
    }

    void TearDown() override { writer.reset(); }

    CFileWritingThread::Collaborators Parts()
    {
        CFileWritingThread::Collaborators parts;
        parts.settings = &s;
        parts.app = &app;
        parts.clock = &clock;
        return parts;
    }

    void NewWriter(bool threaded = false)
    {
        writer.reset();
        writer = std::make_unique<CFileWritingThread>(Parts());
        if (threaded)
            ASSERT_EQ(writer->Start(3, 0, &worker), writer.get());
        else
            ASSERT_TRUE(writer->Prepare(3, &worker));
    }

    // The worker's start of a run.
    bool Begin()
    {
        if (!writer->StartRecording())
            return false;
        s.SetRecordingActive(true);
        return true;
    }

    RawByteBuffer& Buffer() { return *writer->GetBuffer(); }

    // Commits all of data in blocks and runs write passes until the writer
    // has taken everything it can.
    void Feed(const std::vector<std::uint8_t>& data, std::size_t blockSize)
    {
        std::size_t done = 0;
        int idle = 0;
        while (done < data.size() && idle < 100) {
            const std::size_t n = Commit(Buffer(), data.data() + done, data.size() - done, blockSize);
            done += n;
            idle = n ? 0 : idle + 1;
            writer->WriteLoop();
        }
        ASSERT_EQ(done, data.size()) << "the writer stopped taking data";
        Passes();
    }

    void Passes(int count = 64)
    {
        for (int i = 0; i < count; ++i)
            writer->WriteLoop();
    }

    // The folder's files but the claim of the series "rec", which is there
    // while a series runs.
    std::vector<std::string> RecordFiles() const
    {
        const std::string claim = std::filesystem::path(SeriesClaim::PathOf(dir.path(), "rec")).filename();
        std::vector<std::string> files = dir.Files();
        std::erase(files, claim);
        return files;
    }

    void SetProfileIndex(int index) { ProfileSection::WriteInt(FileIndexValue(), index); }
    // The index the writer has stored by now (it stores it on another thread).
    int ProfileIndex()
    {
        if (writer)
            writer->WaitForFinishedFiles();
        return ProfileSection::ReadInt(FileIndexValue());
    }

    SettingsStore s;
    CKelvraApp app;
    ScopedMemoryProfile profile;
    testsupport::TempDir dir;
    testsupport::FakeClock clock{1706702400, 1000}; // 2024-01-31 12:00:00 UTC
    testsupport::RecordingMainWindow window;
    testsupport::ScopedMainWindow installed{window};
    ProbeThread worker;
    std::unique_ptr<CFileWritingThread> writer;
};

} // namespace testsupport
