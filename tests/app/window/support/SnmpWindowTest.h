#pragma once
// The real window with remote control on beside snmp-service (read
// community "public", write community "private"): SetUp returns once the
// link is connected; the recorder's variables are read and set by path below
// 1.3.6.1.4.1.47251.4.1.
#include "support/WindowSnmpWorld.h"
#include "support/WindowFixture.h"

#include "engine/profile/ProfileSection.h"
#include "snmp_link/SnmpProcessingThread.h"

#include <memory>
#include <sstream>
#include <string>

namespace testsupport {

class SnmpWindowTest : public WindowFixture {
protected:
    static constexpr const char* kBase = ".1.3.6.1.4.1.47251.4.1.";

    std::string PortSectionLines() const override
    {
        return "[SnmpEnable]\nRemote Control Status=i:1\nEnable of Trap Sending=i:1\n";
    }
    void SetUp() override
    {
        world = MakeWindowSnmpWorld(dir);
        ASSERT_TRUE(world->StartService("rocommunity public 127.0.0.1\nrwcommunity private 127.0.0.1\n"));
        WindowFixture::SetUp();
        ASSERT_TRUE(Until([] { return CSnmpProcessingThread::GetInstance().Connected(); })) << world->Sessions();
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        world.reset();
    }

    testsupport::CommandResult Set(const std::string& path, char type, const std::string& value,
                                   const std::string& version = "2c")
    {
        return world->Run("snmpset", version, "private", {kBase + path, std::string(1, type), value});
    }
    std::string Get(const std::string& path, const std::string& version = "2c")
    {
        return world->Run("snmpget", version, "public", {kBase + path}).output;
    }
    // The bytes of a text variable (asked in hex: UTF-8 is not shown as it is).
    std::string GetText(const std::string& path)
    {
        const std::string out = world->Run("snmpget", "2c", "public", {kBase + path}, {"-Ox"}).output;
        const std::size_t at = out.find("Hex-STRING: ");
        if (at == std::string::npos)
            return {};
        std::istringstream hex(out.substr(at + 12));
        std::string bytes, pair;
        while (hex >> pair)
            bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
        return bytes;
    }
    int Profile(const std::string& name) const { return ProfileSection::ReadIntIn(PortKey(), name); }

    std::unique_ptr<testsupport::SnmpWorld> world;
};

} // namespace testsupport
