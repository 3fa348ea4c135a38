// Seeds for fuzz_xls_records: the workbook stream of each .xls (OLE
// compound file) of a directory, read through libgsf as quvexa-xls-rows
// reads it, written to OUT_DIR/<name>.stream.
//
//   xls_record_seeds SEED_DIR OUT_DIR

#include "workbook/olestream.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: xls_record_seeds SEED_DIR OUT_DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    fs::create_directories(argv[2]);
    for (const fs::directory_entry &entry : fs::directory_iterator(argv[1])) {
        if (!entry.is_regular_file())
            continue;
        workbook::OleWorkbookStream stream;
        std::string why;
        if (!stream.open(entry.path().c_str(), &why))
            continue;
        std::vector<unsigned char> bytes(stream.size());
        if (!bytes.empty() && !stream.read(0, bytes.size(), bytes.data()))
            continue;
        std::ofstream out(fs::path(argv[2]) / (entry.path().filename().string() + ".stream"), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
