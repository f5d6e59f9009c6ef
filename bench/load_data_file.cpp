// Loads Data.bvk from the working directory as the program does, in the collation of the
// environment's locale, and prints the number of lines.

#include "data_file/data_file.h"
#include "store/entry_list.h"
#include "store/store_error.h"

#include <cstdio>

int main()
{
    try {
        lendlist::EntryList list;
        lendlist::DataFile().load(list);
        std::printf("%d\n", list.count());
    } catch (const lendlist::StoreError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
