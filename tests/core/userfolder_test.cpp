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

class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    std::optional<std::string> previousHome;
};

TEST_F(UserFolderTest, IsMadeWhenNamedAndOtherwiseSaysWhyNot)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& home)> arrange;
        bool userFolder; // asked for the user folder, else for another one
        const char* why; // after "the folder <home>/Kelvra cannot be made: "; empty when it can
        bool made;
    };
    const Case cases[] = {
        {"Missing", [](const std::string& h) { std::filesystem::create_directory(h); }, true, "", true},
        {"There", [](const std::string& h) { std::filesystem::create_directories(h + "/Kelvra"); }, true, "", true},
        {"AFileInItsPlace",
         [](const std::string& h) {
             std::filesystem::create_directory(h);
             std::ofstream(h + "/Kelvra") << "x";
         },
         true, "a file of that name is in its place", false},
        {"AFifoInItsPlace",
         [](const std::string& h) {
             std::filesystem::create_directory(h);
             ::mkfifo((h + "/Kelvra").c_str(), 0600);
         },
         true, "a FIFO of that name is in its place", false},
        {"NoHome", [](const std::string&) {}, true, "No such file or directory", false},
        {"AnotherFolder", [](const std::string& h) { std::filesystem::create_directory(h); }, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Home());
        c.arrange(Home());
        const std::string folder = c.userFolder ? KelvraUserFolder() : Home() + "/Other/";
        const std::string expected =
            *c.why ? "the folder " + Home() + "/Kelvra cannot be made: " + c.why : std::string();
        EXPECT_EQ(MakeUserFolderFor(folder), expected);
        EXPECT_EQ(std::filesystem::is_directory(folder), c.made);
    }
    EXPECT_EQ(KelvraUserFolder(), Home() + "/Kelvra/");
}

} // namespace
