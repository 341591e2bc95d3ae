// The layer order of src/ as docs/ARCHITECTURE.md draws it, checked against
// every #include line: a folder uses only the folders drawn below it, and
// outside the platform layer only the standard headers a freestanding DOS
// build has. Each back end (platform/host/, platform/dos/) is private to its
// folder, and the rest of the shell sees the platform only through
// platform/dos.h. The test prints the folder graph it found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Holds both inputs of the test: the diagram under docs/ and the code under src/.
const fs::path source_dir = DOSSH_SOURCE_DIR;

// Folder name -> layer number, 0 at the bottom; folders drawn on one line
// share a number and may not include each other.
std::map<std::string, int> read_layers() {
    std::ifstream doc(source_dir / "docs" / "ARCHITECTURE.md");
    std::vector<std::vector<std::string>> lines;
    std::string line;
    bool in_block = false;
    bool seen_marker = false;
    while (std::getline(doc, line)) {
        // Skips everything up to the marker, including other code blocks; the first fence after it
        // opens the diagram and the next one ends it. A missing document or marker leaves the
        // result empty, which the test checks for.
        if (!seen_marker) {
            seen_marker = line.find("<!-- layers -->") != std::string::npos;
            continue;
        }
        if (line.rfind("```", 0) == 0) {
            if (in_block) break;
            in_block = true;
            continue;
        }
        if (!in_block) continue;
        std::istringstream words(line);
        std::vector<std::string> folders;
        for (std::string word; words >> word;) {
            // Only a `#` standing alone as a word starts a remark.
            if (word == "#") break;  // the rest of the line is a remark
            folders.push_back(word);
        }
        if (!folders.empty()) lines.push_back(folders);
    }
    std::map<std::string, int> layer;
    // The top line gets the highest number. For the three lines "a", "b c" and "d", a is 2, b and
    // c are 1 and d is 0.
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i)
        for (const std::string& folder : lines[static_cast<std::size_t>(i)]) layer[folder] = count - 1 - i;
    return layer;
}

struct include_line {
    std::string file;  // relative to src/
    int line;
    // The text between the quotes or angle brackets, as written.
    std::string target;
    // True for the angle-bracket form.
    bool system;
};

// Scans the text without preprocessing, so an include in an inactive #if branch counts too.
std::vector<include_line> read_includes() {
    std::vector<include_line> includes;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source_dir / "src")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        const std::string file = fs::relative(entry.path(), source_dir / "src").generic_string();
        std::ifstream in(entry.path());
        std::string text;
        for (int number = 1; std::getline(in, text); ++number) {
            std::size_t p = text.find_first_not_of(" \t");
            if (p == std::string::npos || text.compare(p, 8, "#include") != 0) continue;
            p = text.find_first_of("\"<", p);
            // An include whose name comes from a macro has no delimiter and is passed over.
            if (p == std::string::npos) continue;
            // Serves both as the character to search for and, below, as the sign of a system
            // header. In "#include <map>" the bracket is at 9 and `end` at 13, so three characters
            // from 10 on give "map".
            const char close = text[p] == '"' ? '"' : '>';
            const std::size_t end = text.find(close, p + 1);
            includes.push_back({file, number, text.substr(p + 1, end - p - 1), close == '>'});
        }
    }
    // Directory iteration has no fixed order; sorting keeps the fault list the same from run to
    // run.
    std::sort(includes.begin(), includes.end(), [](const include_line& a, const include_line& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return includes;
}

// Only the first component counts: "a/b/c.h" gives "a", while a file directly in src/ gives "".
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// What code outside the platform layer may include: header-only parts of the
// library and the freestanding headers.
const std::set<std::string> portable_headers = {
    "algorithm",
    "array",
    "cstdarg",
    "cstddef",
    "cstdint",
    "cstring",
    "climits",
    "limits",
    "memory",
    "new",
    "string",
    "string_view",
    "type_traits",
    "utility",
    "vector",
};

// Why `file` may not include the project header `target` for the platform's
// own rules, or an empty text when it may.
std::string platform_fault(const std::string& file, const std::string& target) {
    for (const char* back_end : {"platform/host/", "platform/dos/"}) {
        if (target.rfind(back_end, 0) == 0 && file.rfind(back_end, 0) != 0)
            return std::string("the back end in ") + back_end + " is private to it";
    }
    if (folder_of(target) == "platform" && folder_of(file) != "platform" && target != "platform/dos.h")
        return "outside platform/ the one seam is platform/dos.h";
    return "";
}

TEST(Layers, BackEndsArePrivate) {
    struct row {
        const char* file;
        const char* target;
        bool allowed;
    };
    const row rows[] = {
        {"exec/run.cpp", "platform/dos.h", true},
        {"platform/host/files.cpp", "platform/host/host.h", true},
        {"platform/dos/files.cpp", "platform/dos/backend.h", true},
        {"platform/streams.cpp", "platform/stream_device.h", true},
        {"exec/run.cpp", "platform/host/host.h", false},
        {"platform/dos/files.cpp", "platform/host/host.h", false},
        {"platform/streams.cpp", "platform/dos/dosint.h", false},
        {"shell/exit.cpp", "platform/stream_device.h", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(platform_fault(r.file, r.target).empty(), r.allowed) << r.file << " -> " << r.target;
}

TEST(Layers, IncludesPointOnlyDown) {
    const std::map<std::string, int> layer = read_layers();
    ASSERT_FALSE(layer.empty()) << "no layer diagram after <!-- layers --> in docs/ARCHITECTURE.md";

    std::map<std::string, std::set<std::string>> graph;
    std::ostringstream faults;
    for (const include_line& include : read_includes()) {
        const std::string from = folder_of(include.file);
        const std::string where = "src/" + include.file + ":" + std::to_string(include.line) + ": ";
        if (include.system) {
            if (from != "platform" && portable_headers.count(include.target) == 0)
                faults << where << "<" << include.target << "> is a host header outside src/platform/\n";
            continue;
        }
        const std::string to = folder_of(include.target);
        if (const std::string fault = platform_fault(include.file, include.target); !fault.empty())
            faults << where << "includes " << include.target << ": " << fault << "\n";
        if (to.empty() || to == from) continue;
        if (from.empty()) continue;  // main.cpp stands above every layer
        graph[from].insert(to);
        const auto from_layer = layer.find(from);
        const auto to_layer = layer.find(to);
        if (from_layer == layer.end()) {
            faults << where << "folder " << from << "/ is not in the layer diagram\n";
        } else if (to_layer == layer.end()) {
            faults << where << "includes " << include.target << ": folder " << to
                   << "/ is not in the layer diagram\n";
        } else if (to_layer->second == from_layer->second) {
            faults << where << "includes " << include.target << ": " << to << "/ is beside " << from
                   << "/, not below it\n";
        } else if (to_layer->second > from_layer->second) {
            faults << where << "includes " << include.target << ": " << to << "/ is above " << from << "/\n";
        }
    }

    std::ostringstream drawn;
    for (const auto& [from, targets] : graph) {
        drawn << "  " << from << " ->";
        for (const std::string& to : targets) drawn << ' ' << to;
        drawn << '\n';
    }
    std::printf("folder graph:\n%s", drawn.str().c_str());
    EXPECT_TRUE(faults.str().empty()) << faults.str();
}

}  // namespace
