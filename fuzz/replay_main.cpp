// Without libFuzzer: runs every file named (or every file of every
// directory named) through the target once, so that the seed corpus and the
// inputs that once found a fault are run by every ordinary build.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string input = bytes.str();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::string> names;
        if (DIR* dir = opendir(argv[i])) {
            while (dirent* entry = readdir(dir)) {
                if (entry->d_name[0] != '.') names.push_back(std::string(argv[i]) + "/" + entry->d_name);
            }
            closedir(dir);
            std::sort(names.begin(), names.end());
        } else {
            names.push_back(argv[i]);
        }
        for (const std::string& name : names) {
            run_file(name);
            ++files;
        }
    }
    std::printf("%d inputs replayed\n", files);
    return 0;
}
