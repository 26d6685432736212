// The lines of a text file (without their line feeds), for tests that read
// back a log.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace testcommon
{
inline std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace testcommon
