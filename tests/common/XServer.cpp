#include "common/XServer.h"

#include "common/Files.h"
#include "common/WaitUntil.h"

#include <cstdint>
#include <fstream>
#include <random>

namespace testsupport {

namespace {

// An authority file of one cookie for every display: the number is known
// only once the server runs, and the server reads the file at its start.
void WriteAuthority(const std::string& file)
{
    const auto counted = [](std::string& out, const std::string& bytes) {
        out += static_cast<char>(bytes.size() >> 8);
        out += static_cast<char>(bytes.size() & 0xff);
        out += bytes;
    };
    std::random_device random;
    std::string cookie;
    while (cookie.size() < 16)
        cookie += static_cast<char>(random() & 0xff);
    std::string entry = "\xff\xff"; // any address
    counted(entry, "");             // address
    counted(entry, "");             // any display number
    counted(entry, "MIT-MAGIC-COOKIE-1");
    counted(entry, cookie);
    std::ofstream(file, std::ios::binary) << entry;
}

} // namespace

bool XServer::Start()
{
    const std::string authority = dir.file("authority");
    WriteAuthority(authority);
    // The number goes to standard output once the server listens.
    if (!server.Start(
            {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-auth", authority},
            dir.file("display"), dir.file("server.log")))
        return false;
    std::string number;
    const bool named = WaitUntil(
        [&] {
            number = ReadFile(dir.file("display"));
            return (!number.empty() && number.back() == '\n') || !server.Running();
        },
        kPatience, std::chrono::milliseconds(10));
    if (!named || !server.Running())
        return false;
    number.pop_back();
    display = ":" + number;
    return true;
}

bool XServer::StartWindowManager()
{
    if (!manager.Start(Client({"openbox", "--sm-disable"}), dir.file("manager.log")))
        return false;
    // The manager announces itself on the root window once it manages.
    return WaitUntil(
               [&] {
                   return Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos ||
                          !manager.Running();
               },
               kPatience, std::chrono::milliseconds(50)) &&
           manager.Running();
}

std::vector<std::string> XServer::Client(const std::vector<std::string>& command) const
{
    std::vector<std::string> args{"env", "DISPLAY=" + display, "XAUTHORITY=" + dir.file("authority")};
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

std::string XServer::Run(const std::vector<std::string>& command) const
{
    return RunCommand(Client(command), kPatience).output;
}

std::string XServer::Log() const { return ReadFile(dir.file("server.log")) + ReadFile(dir.file("manager.log")); }

} // namespace testsupport
