// test-label: snmp threads
// GETBULK, GETNEXT and walks of managers whose view is narrower than the
// tree (a v2c community limited to one recorder, the v3 user of the README
// limited to the enterprise, views with holes and with a mask), over two
// fake recorders: every request is answered with names of the view only,
// walks end, and the service goes on answering GETs and SETs.
#include "support/SnmpServiceFixture.h"

#include <functional>
#include <gmock/gmock.h>
#include <sstream>

using ::testing::HasSubstr;

namespace {

using namespace testsupport;

const std::string kConfig = "createUser kelvra SHA \"auth-pass-phrase\" AES \"priv-pass-phrase\"\n"
                            "rwuser kelvra priv .1.3.6.1.4.1.47251\n"
                            "rocommunity mon 127.0.0.1 .1.3.6.1.4.1.47251.4.1\n"
                            "com2sec holes 127.0.0.1 holes\n"
                            "com2sec masked 127.0.0.1 masked\n"
                            "group holes v2c holes\n"
                            "group masked v2c masked\n"
                            "view holes included .1.3.6.1.4.1.47251\n"
                            "view holes excluded .1.3.6.1.4.1.47251.4.1.2.2\n"
                            "view holes excluded .1.3.6.1.4.1.47251.4.2.2.1\n"
                            "view masked included .1.3.6.1.4.1.47251.4.1.2.7 ff:60\n"
                            "view masked included .1.3.6.1.4.1.47251.4.2.2.2\n"
                            "access holes \"\" any noauth exact holes none none\n"
                            "access masked \"\" any noauth exact masked none none\n";

bool Under(const std::string& name, const std::string& prefix)
{
    return name == prefix || name.rfind(prefix + ".", 0) == 0;
}

struct Manager {
    const char* what;
    const char* version;
    const char* community;
    std::vector<std::string> options;
    // the names the manager's view holds (-On form)
    std::function<bool(const std::string&)> shows;
};

const std::string kEnterprise = ".1.3.6.1.4.1.47251";

const std::vector<Manager>& Managers()
{
    static const std::vector<Manager> managers = {
        {"v2c community of instance 1",
         "2c",
         "mon",
         {},
         [](const std::string& n) { return Under(n, "." + std::string(kRecorder)); }},
        {"v3 user of the enterprise",
         "3",
         "",
         {"-u", "kelvra", "-l", "authPriv", "-a", "SHA", "-A", "auth-pass-phrase", "-x", "AES", "-X",
          "priv-pass-phrase"},
         [](const std::string& n) { return Under(n, kEnterprise); }},
        {"v2c community with holes",
         "2c",
         "holes",
         {},
         [](const std::string& n) {
             return Under(n, kEnterprise) && !Under(n, kEnterprise + ".4.1.2.2") && !Under(n, kEnterprise + ".4.2.2.1");
         }},
        {"v2c community with a mask",
         "2c",
         "masked",
         {},
         [](const std::string& n) {
             return Under(n, kEnterprise + ".4.1.2.7") || Under(n, kEnterprise + ".4.2.2.7") ||
                    Under(n, kEnterprise + ".4.2.2.2");
         }},
    };
    return managers;
}

// The lines whose names the manager may not see; the end of the view may
// carry any name.
std::string Hidden(const std::string& output, const Manager& m)
{
    std::istringstream lines(output);
    std::string hidden;
    for (std::string line; std::getline(lines, line);)
        if (!m.shows(line.substr(0, line.find(' '))) && line.find("= No more variables") == std::string::npos)
            hidden += line + "\n";
    return hidden;
}

// What a walk of the whole view shows.
std::string WholeWalk(const Manager& m)
{
    std::istringstream lines(RecorderWalk(1) + RecorderWalk(2));
    std::string shown;
    for (std::string line; std::getline(lines, line);)
        if (m.shows(line.substr(0, line.find(' '))))
            shown += line + "\n";
    return shown;
}

} // namespace

class ServiceViews : public SnmpServiceFixture {
protected:
    void SetUp() override
    {
        SnmpServiceFixture::SetUp();
        StartServiceWithRecorders(kConfig, 2);
    }

    CommandResult Ask(const Manager& m, const std::string& tool, const std::vector<std::string>& options,
                      const std::vector<std::string>& names)
    {
        std::vector<std::string> all = m.options;
        all.insert(all.end(), options.begin(), options.end());
        return world->Run(tool, m.version, m.community, names, all);
    }

    // A SET and a GET of instance 1 are still answered; the variable gets
    // its value back for the walks.
    void ExpectStillServing(const std::string& after)
    {
        const Manager& user = Managers()[1];
        const std::string name = std::string(kRecorder) + ".2.2.3";
        const CommandResult set = Ask(user, "snmpset", {}, {name, "i", "42"});
        EXPECT_THAT(set.output, HasSubstr("INTEGER: 42")) << "SET after " << after;
        const CommandResult get = Ask(Managers()[0], "snmpget", {}, {name});
        EXPECT_THAT(get.output, HasSubstr("INTEGER: 42")) << "GET after " << after;
        EXPECT_THAT(Ask(user, "snmpset", {}, {name, "i", "3600"}).output, HasSubstr("INTEGER: 3600"));
    }
};

// A repeater that runs off the end of a recorder's variables within its
// repetitions, beside one outside the view.
TEST_F(ServiceViews, GetBulkIsAnsweredWithNamesOfTheViewOnly)
{
    const std::string e = "1.3.6.1.4.1.47251.4.";
    struct Case {
        std::string repetitions;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"5", {e + "1.2.1.1.1", "1.3.6.1.4.1.52917"}},
        {"5", {e + "1.2.5.2", "1.3.6.1.4.1.52917"}},
        {"4", {e + "1.2.2.1", e + "2.2.7"}},
        {"3", {e + "1.2.2.3", "1.3.6.1.4.1.52917"}},
        {"6", {e + "1.2.7", "1.3.6.1.4.1.52917"}},
        {"8", {e + "1.2.2.3", e + "2.2.7"}},
        {"2", {e + "1.2.5.1", e + "2.2.7", "1.3.6.1.2"}},
        {"1", {e + "1.2.7", "1.3.6.1.4.1.52917"}},
    };
    for (const Manager& m : Managers()) {
        for (const Case& c : cases) {
            const std::string what = std::string(m.what) + ", -Cr" + c.repetitions + " " + c.names[0];
            const CommandResult bulk = Ask(m, "snmpbulkget", {"-Cn0", "-Cr" + c.repetitions}, c.names);
            ASSERT_EQ(bulk.exitCode, 0) << what << "\n" << bulk.output;
            EXPECT_THAT(bulk.output, HasSubstr(" = ")) << what;
            EXPECT_EQ(Hidden(bulk.output, m), "") << what << "\n" << bulk.output;
            ExpectStillServing(what);
        }
    }
}

TEST_F(ServiceViews, WalksShowTheViewAndEnd)
{
    struct Walk {
        const char* tool;
        std::vector<std::string> options;
        const char* from;
    };
    const std::vector<Walk> walks = {
        {"snmpbulkwalk", {}, "1.3.6.1.4.1"},
        {"snmpbulkwalk", {"-Cr3"}, "1.3.6.1.4.1.47251"},
        {"snmpbulkwalk", {"-Cr7"}, "1.3.6"},
        {"snmpwalk", {}, "1.3.6.1"},
    };
    for (const Manager& m : Managers()) {
        for (const Walk& w : walks) {
            const std::string what = std::string(m.what) + ", " + w.tool + " " + w.from;
            const CommandResult walk = Ask(m, w.tool, w.options, {w.from});
            ASSERT_EQ(walk.exitCode, 0) << what << "\n" << walk.output;
            // net-snmp's tools show the end of the view after its last name
            const std::size_t end = walk.output.find(" = No more variables");
            EXPECT_EQ(walk.output.substr(0, walk.output.rfind('\n', end) + 1), WholeWalk(m)) << what;
            EXPECT_EQ(Hidden(walk.output, m), "") << what << "\n" << walk.output;
            ExpectStillServing(what);
        }
    }
}
