// Writes COUNT sample entry lines, CR LF after each, in made-up order to FILE.

#include "sample_lines.h"

#include "store/data_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sample_data_file COUNT FILE\n");
        return 2;
    }
    const std::string text =
        lendlist::joinDataText(lendlist::bench::sampleLines(std::strtoul(argv[1], nullptr, 10)));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return out ? 0 : 1;
}
