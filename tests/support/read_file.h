#pragma once
// The whole of a file the program wrote, byte for byte ("" when there is none).

#include <fstream>
#include <sstream>
#include <string>

namespace debit_credit {

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace debit_credit
