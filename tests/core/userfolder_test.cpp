// The user's folder ~/Kelvra: made when first needed, and when something
// else is in its place, the reason said in words. HOME is a folder of the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "common/TempDir.h"
#include "core/UserFolder.h"

namespace {

// Points HOME at a path inside a temporary folder for the length of one test and puts the old
// value back afterwards. HOME belongs to the whole process, so a value left behind would reach
// later tests.
class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text is copied before setenv runs, because the pointer from getenv may no longer be
        // valid once the variable is changed.
        if (const char* home = std::getenv("HOME"))
            previousHome = home;
        ::setenv("HOME", Home().c_str(), 1);
    }
    void TearDown() override
    {
        if (previousHome)
            ::setenv("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    std::string Home() const { return dir.file("home"); }

    testsupport::TempDir dir;
    // Stays empty when HOME was not set at all, which TearDown must tell apart from a HOME set to
    // an empty text.
    std::optional<std::string> previousHome;
};

TEST_F(UserFolderTest, IsMadeWhenNamedAndOtherwiseSaysWhyNot)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& home)> arrange;
        bool userFolder; // asked for the user folder, else for another one
        const char* why; // after "<home>/Kelvra "; empty when it can be made
        bool made;
    };
    const Case cases[] = {
        {"Missing", [](const std::string& h) { std::filesystem::create_directory(h); }, true, "", true},
        {"There", [](const std::string& h) { std::filesystem::create_directories(h + "/Kelvra"); }, true, "", true},
        {"AFileInItsPlace",
         [](const std::string& h) {
             std::filesystem::create_directory(h);
             // The temporary stream closes at the end of the statement, so the file is in place
             // before the folder is asked for.
             std::ofstream(h + "/Kelvra") << "x";
         },
         true, "is a file, not a folder", false},
        {"AFifoInItsPlace",
         [](const std::string& h) {
             std::filesystem::create_directory(h);
             ::mkfifo((h + "/Kelvra").c_str(), 0600);
         },
         true, "is a FIFO, not a folder", false},
        {"NoHome", [](const std::string&) {}, true, "cannot be made: No such file or directory", false},
        {"AnotherFolder", [](const std::string& h) { std::filesystem::create_directory(h); }, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a home folder; otherwise the folder or FIFO of the case before
        // would decide the result.
        std::filesystem::remove_all(Home());
        c.arrange(Home());
        const std::string folder = c.userFolder ? KelvraUserFolder() : Home() + "/Other/";
        // For the FIFO case this gives "<home>/Kelvra is a FIFO, not a folder"; an empty reason
        // stays an empty text, without the path.
        const std::string expected = *c.why ? Home() + "/Kelvra " + c.why : std::string();
        // An empty answer has two meanings: the user folder exists now, or the folder asked for is
        // not the user folder and was left alone. The check of the directory below tells them
        // apart.
        EXPECT_EQ(MakeUserFolderFor(folder), expected);
        EXPECT_EQ(std::filesystem::is_directory(folder), c.made);
    }
    EXPECT_EQ(KelvraUserFolder(), Home() + "/Kelvra/");
}

} // namespace
