#pragma once
// A full path cleaned up (".", ".." resolved) and split into drive,
// directory, file title and extension. Both "/" and "\" separate components.
#include <string>
#include <string_view>

class PathSplitter {
public:
    explicit PathSplitter(std::string_view fullPath);

    const std::string& GetPath() const { return path_; }
    const std::string& GetDrive() const { return drive_; }
    const std::string& GetDirectory() const { return dir_; }
    // The file name without its extension.
    const std::string& GetTitle() const { return title_; }
    const std::string& GetExtension() const { return ext_; }

private:
    std::string path_, drive_, dir_, title_, ext_;
};

// True when the executable path names the SNMP service ("snmp", exact case).
bool IsSnmpServiceHost(std::string_view executablePath);
