/*
 * Checks that a configuration file can be opened, then counts the complaints net-snmp logs about
 * its lines. Watch has to be called before the configuration is read, and Errors after it; path
 * and count are shared by the whole process.
 */
#include "ConfigCheck.h"

#include "NetSnmp.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ConfigCheck {
namespace {
std::string g_path;
int g_errors = 0;

// net-snmp reports a line of a configuration file as "<file>: line <n>: ...".
int OnLog(int, int, void* serverArg, void*)
{
    const auto* m = static_cast<const snmp_log_message*>(serverArg);
    if (m && m->msg && m->priority <= LOG_WARNING && !g_path.empty() &&
        std::strncmp(m->msg, g_path.c_str(), g_path.size()) == 0 &&
        std::strncmp(m->msg + g_path.size(), ": line ", 7) == 0)
        ++g_errors;
    return SNMPERR_SUCCESS;
}
} // namespace

std::string Readable(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular ? "" : "not a regular file";
}

void Watch(const std::string& path)
{
    g_path = path;
    g_errors = 0;
    snmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, OnLog, nullptr);
    // Opens the handler's range up to the most severe priority, so that errors reach OnLog as well
    // as warnings.
    if (netsnmp_log_handler* h = netsnmp_register_loghandler(NETSNMP_LOGHANDLER_CALLBACK, LOG_WARNING))
        h->pri_max = LOG_EMERG;
}

int Errors() { return g_errors; }

} // namespace ConfigCheck
