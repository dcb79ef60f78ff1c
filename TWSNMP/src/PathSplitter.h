#pragma once
// A full path cleaned up (".", ".." resolved) and split into drive,
// directory, file title and extension. Both "/" and "\" separate components.
#include <string>
#include <string_view>

class PathSplitter {
public:
    explicit PathSplitter(std::string_view fullPath);

    const std::string& GetPath() const { return path; }
    const std::string& GetDrive() const { return drive; }
    const std::string& GetDirectory() const { return dir; }
    // The file name without its extension.
    const std::string& GetTitle() const { return title; }
    const std::string& GetExtension() const { return ext; }

private:
    std::string path, drive, dir, title, ext;
};

// True when the executable path names the SNMP service ("snmp", exact case).
bool IsSnmpServiceHost(std::string_view executablePath);
