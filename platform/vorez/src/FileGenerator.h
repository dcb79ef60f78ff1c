#pragma once
// A file played in a loop. Units are the file's packet size when it is a
// transport stream (188 or 204), else single bytes.
#include <string>
#include <vector>

#include "Generator.h"

namespace vzsim {

class FileGenerator final : public Generator {
public:
    // Reads the file (at most 1 GiB); empty() tells it could not be read.
    explicit FileGenerator(const std::string& path);
    bool empty() const { return data.empty(); }
    int UnitSize() const override { return unit; }
    void Fill(std::uint64_t pos, std::uint8_t* dst, size_t n) override;

private:
    std::vector<std::uint8_t> data;
    int unit = 1;
};

} // namespace vzsim
