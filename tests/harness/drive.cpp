/*
 * Keeps directory trees on the host that stand in for DOS drives during a test. A temp_drive makes
 * one base directory under a location chosen once per process, preferably one that can store the
 * DOS attributes, and adds a subdirectory per drive letter on first use. DOS names go through
 * host_path to reach host files, and drives_setting describes the drives made so far. The tree
 * goes with the object, or through an exit handler when the process ends before the destructor
 * runs.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "harness.h"

namespace harness {

namespace {

// Support depends on the file system behind the directory, so it is tried on a real file, which is
// removed again. A directory that cannot be written to also counts as unsupported.
bool probe_xattrs(const std::string& dir) {
    std::string probe = dir + "/dossh-xattr-XXXXXX";
    std::vector<char> name(probe.begin(), probe.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    close(fd);
    bool ok = setxattr(name.data(), "user.DOSATTRIB", "0x20", 4, 0) == 0;
    unlink(name.data());
    return ok;
}

struct base_choice {
    std::string dir;
    bool xattrs = false;
};

const base_choice& choose_base() {
    // The lambda runs on the first call only, so later drives share its answer. The first
    // candidate that passes the probe wins, starting with the one from the environment.
    static base_choice choice = [] {
        std::vector<std::string> candidates;
        if (const char* own = std::getenv("DOSSH_TEST_TMP")) candidates.push_back(own);
        candidates.push_back("/tmp");
        candidates.push_back("/var/tmp");
        std::string binary = DOSSH_BINARY;
        candidates.push_back(binary.substr(0, binary.rfind('/')));
        for (const std::string& dir : candidates) {
            if (probe_xattrs(dir)) return base_choice{dir, true};
        }
        // The drives still work here; xattrs_supported then returns false, so tests can tell.
        return base_choice{"/tmp", false};
    }();
    return choice;
}

void remove_tree(const std::string& path) {
    struct stat st;
    // lstat sees a symbolic link itself, so a link is unlinked and the tree it points to is left
    // alone.
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        // A test may have taken away the owner's permissions, without which the directory could
        // not be read or emptied.
        chmod(path.c_str(), 0700);
        if (DIR* dir = opendir(path.c_str())) {
            std::vector<std::string> names;
            while (dirent* entry = readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.push_back(entry->d_name);
            }
            // The names are collected and the directory closed before going deeper, so entries are
            // not deleted during the read and nested levels hold no open handles.
            closedir(dir);
            for (const std::string& name : names) remove_tree(path + "/" + name);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// Makes the directories up to the last slash, not the name after it: `/a/b/c` makes `/a` and
// `/a/b`. For one that exists, mkdir fails and the result is ignored.
void make_parents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0755);
    }
}

// Drives still alive when a test program ends through exit() (a shell
// routine that ends the process) are removed then; only by the process that
// made them, never by a forked child such as a death test.
struct live_drive {
    std::string base;
    pid_t owner;
};
// Never destroyed: the exit handler that reads it may run after static
// destructors.
std::vector<live_drive>& live_drives() {
    static auto* drives = new std::vector<live_drive>;
    return *drives;
}

void remove_live_drives() {
    for (const live_drive& drive : live_drives()) {
        if (drive.owner == getpid()) remove_tree(drive.base);
    }
}

}  // namespace

const std::string& temp_base() { return choose_base().dir; }
bool xattrs_supported() { return choose_base().xattrs; }

temp_drive::temp_drive() {
    std::string pattern = temp_base() + "/dossh-test-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer with its
    // own terminating null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    base_ = name.data();
    // Drive C is there from the start, even if nothing is written to it.
    host_dir('C');
    // A static initializer runs once, so many drives share a single exit handler.
    static bool registered = std::atexit(remove_live_drives) == 0;
    (void)registered;
    live_drives().push_back(live_drive{base_, getpid()});
}

temp_drive::~temp_drive() {
    remove_tree(base_);
    std::vector<live_drive>& drives = live_drives();
    // The entry goes too, so that the exit handler does not work on a path this object no longer
    // owns.
    for (std::size_t i = 0; i < drives.size(); ++i) {
        if (drives[i].base == base_) {
            drives.erase(drives.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

// The letter is made upper case first, so c and C are one drive. An unknown letter creates its
// directory and becomes part of drives_setting.
std::string temp_drive::host_dir(char letter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    auto found = drives_.find(letter);
    if (found != drives_.end()) return found->second;
    std::string dir = base_ + "/" + letter;
    mkdir(dir.c_str(), 0755);
    drives_[letter] = dir;
    return dir;
}

// `D:\a\b.txt` becomes `a/b.txt` below the directory of D, and a name without a letter belongs to
// C. Upper and lower case in the rest are kept. Just naming a new drive creates it, even from
// exists or read_file.
std::string temp_drive::host_path(const std::string& dos_name) {
    std::string rest = dos_name;
    char letter = 'C';
    if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        letter = rest[0];
        rest = rest.substr(2);
    }
    std::replace(rest.begin(), rest.end(), '\\', '/');
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    std::string dir = host_dir(letter);
    return rest.empty() ? dir : dir + "/" + rest;
}

void temp_drive::write_file(const std::string& dos_name, const std::string& contents) {
    std::string path = host_path(dos_name);
    make_parents(path);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return;
    }
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
}

void temp_drive::make_dir(const std::string& dos_name) {
    std::string path = host_path(dos_name);
    // The added slash makes make_parents count the last name as a directory too.
    make_parents(path + "/");
}

void temp_drive::write_program(const std::string& dos_name, const std::string& body) {
    // The fixed PATH lets the script find its tools whatever PATH the shell under test passes on.
    write_file(dos_name, "#!/bin/sh\nPATH=/usr/bin:/bin; export PATH\n" + body);
    chmod(host_path(dos_name).c_str(), 0755);
}

bool temp_drive::set_attributes(const std::string& dos_name, unsigned attributes) {
    char text[8];
    // The attribute is stored as text, such as `0x20`. The mask keeps it to two digits, which fit
    // the buffer.
    std::snprintf(text, sizeof text, "0x%02X", attributes & 0xFF);
    return setxattr(host_path(dos_name).c_str(), "user.DOSATTRIB", text, std::strlen(text), 0) == 0;
}

void temp_drive::set_mode(const std::string& dos_name, unsigned mode) {
    chmod(host_path(dos_name).c_str(), mode);
}

bool temp_drive::exists(const std::string& dos_name) {
    struct stat st;
    return lstat(host_path(dos_name).c_str(), &st) == 0;
}

std::string temp_drive::read_file(const std::string& dos_name) {
    std::string text;
    FILE* file = std::fopen(host_path(dos_name).c_str(), "rb");
    // A file that cannot be opened reads as empty, so callers that care must ask exists first.
    if (file == nullptr) return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
}

std::vector<std::string> temp_drive::listing(char letter) {
    std::vector<std::string> names;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& host,
                                                                           const std::string& dos) {
        DIR* dir = opendir(host.c_str());
        if (dir == nullptr) return;
        std::vector<std::string> entries;
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                entries.push_back(entry->d_name);
        }
        closedir(dir);
        for (const std::string& entry : entries) {
            std::string child = host + "/" + entry;
            struct stat st;
            // A link to a directory is listed as a file and not entered, so a link cannot lead the
            // walk in circles.
            if (lstat(child.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                // The trailing backslash marks a directory, so an empty one shows as well.
                names.push_back(dos + entry + "\\");
                walk(child, dos + entry + "\\");
            } else {
                names.push_back(dos + entry);
            }
        }
    };
    walk(host_dir(letter), "");
    // readdir promises no order; sorting lets a listing be compared as text.
    std::sort(names.begin(), names.end());
    return names;
}

std::string temp_drive::drives_setting() const {
    std::string setting;
    for (const auto& [letter, dir] : drives_) {
        if (!setting.empty()) setting += ';';
        setting += letter;
        setting += '=';
        setting += dir;
    }
    return setting;
}

std::string from_crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped, so a lone CR survives and CR CR LF becomes
        // CR LF.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

}  // namespace harness
