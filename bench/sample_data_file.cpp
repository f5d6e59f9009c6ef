// Writes COUNT sample entry lines, CR LF after each, in made-up order to FILE: words of
// syllables with a few accented letters, or with "plain" common words and numbers in ASCII.

#include "sample_lines.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    const bool plain = argc == 4 && std::string_view(argv[3]) == "plain";
    if (argc != 3 && !plain) {
        std::fprintf(stderr, "usage: sample_data_file COUNT FILE [plain]\n");
        return 2;
    }
    const std::size_t count = std::strtoul(argv[1], nullptr, 10);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    for (const std::string& line :
         plain ? lendlist::bench::plainLines(count) : lendlist::bench::sampleLines(count))
        out << line << "\r\n";
    return out ? 0 : 1;
}
