// Writes the sample archive and its name list into a folder:
//   make_sample FOLDER   ->  FOLDER/sample.vdk, FOLDER/Retail.txt
#include <cstdio>
#include <fstream>

#include "support/sample_archive.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample FOLDER\n");
        return 2;
    }
    auto sample = quarrow::testing::MakeSampleArchive();
    std::string folder = argv[1];
    std::ofstream(folder + "/sample.vdk", std::ios::binary)
        .write(reinterpret_cast<const char*>(sample.archive.data()),
               static_cast<std::streamsize>(sample.archive.size()));
    std::ofstream(folder + "/Retail.txt", std::ios::binary) << sample.nameList;
    return 0;
}
