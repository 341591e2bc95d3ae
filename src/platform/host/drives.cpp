// The drive table: each letter maps to a host directory and keeps its own
// current directory. The host working directory follows the current drive's,
// so that a program starts where DOS would start it.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

// A current directory leaves room for "X:\" and the terminator in a path
// buffer, so that current_dir can always prefix the drive.
constexpr std::size_t CURRENT_DIR_LIMIT = DOS_PATH_MAX - 4;

drive_entry drives[DOS_DRIVE_COUNT];
int current_drive = 2;

// The host directory, made absolute and free of links so that containment
// of the working directory can be tested by prefix.
bool real_directory(const std::string& name, std::string& real) {
    char buffer[PATH_MAX];
    if (realpath(name.c_str(), buffer) == nullptr) return false;
    struct stat info;
    if (stat(buffer, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    real = buffer;
    return true;
}

bool root_contains(const std::string& root, const std::string& directory) {
    if (root == "/") return true;
    if (directory.compare(0, root.size(), root) != 0) return false;
    return directory.size() == root.size() || directory[root.size()] == '/';
}

int report(char* message, std::size_t size, const char* format, const std::string& subject) {
    if (message != nullptr && size > 0) std::snprintf(message, size, format, subject.c_str());
    return -1;
}

// Entries are LETTER=HOSTDIR separated by ';'; empty entries are skipped.
int mount_from_setting(const char* setting, char* message, std::size_t size) {
    const char* p = setting;
    while (*p != '\0') {
        const char* end = std::strchr(p, ';');
        if (end == nullptr) end = p + std::strlen(p);
        std::string item(p, static_cast<std::size_t>(end - p));
        p = *end == ';' ? end + 1 : end;
        if (item.empty()) continue;

        char letter = ascii_upper(item[0]);
        if (item.size() < 3 || letter < 'A' || letter > 'Z' || item[1] != '=') {
            return report(message, size, "DOSSH_DRIVES: malformed entry \"%s\"", item);
        }
        drive_entry& drive = drives[letter - 'A'];
        if (!drive.root.empty()) {
            return report(message, size, "DOSSH_DRIVES: drive %s mounted twice", item.substr(0, 1));
        }
        if (!real_directory(item.substr(2), drive.root)) {
            return report(message, size, "DOSSH_DRIVES: no such directory: %s", item.substr(2));
        }
    }
    return 0;
}

}  // namespace

drive_entry* drive_at(int drive) {
    if (drive < 0 || drive >= DOS_DRIVE_COUNT || drives[drive].root.empty()) return nullptr;
    return &drives[drive];
}

int current_drive_index() { return current_drive; }

std::string host_name_of(const drive_entry& drive, const std::string& dos_dir) {
    std::string host = drive.root;
    if (dos_dir.empty()) return host;
    if (host.back() != '/') host += '/';
    for (const char* p = dos_dir.c_str(); *p != '\0'; ++p) {
        if (is_sjis_pair(p)) {
            host.append(p, 2);
            ++p;
        } else {
            host += *p == '\\' ? '/' : *p;
        }
    }
    return host;
}

namespace {

// Where the host working directory is known to be, so that following the
// current drive to where the host already is costs nothing.
std::string host_working_directory;

}  // namespace

void follow_current_directory() {
    // A directory removed behind the shell's back keeps its name as the
    // current one (as on DOS); only the host side cannot follow it.
    const drive_entry& drive = drives[current_drive];
    if (drive.root.empty()) return;
    std::string host = host_name_of(drive, drive.current);
    if (host == host_working_directory) return;
    host_working_directory.clear();
    if (chdir(host.c_str()) == 0) host_working_directory = std::move(host);
}

int dos_init_drives(const char* drives_setting, char* message, std::size_t size) {
    for (drive_entry& drive : drives) drive = drive_entry{};
    current_drive = 2;

    std::string working;
    if (!real_directory(".", working)) {
        return report(message, size, "cannot read the working directory%s", "");
    }
    host_working_directory = working;
    if (drives_setting != nullptr && mount_from_setting(drives_setting, message, size) < 0) {
        for (drive_entry& drive : drives) drive = drive_entry{};
        return -1;
    }
    // A setting of empty entries only (";") mounts nothing; like an empty
    // one it leaves C: on the working directory rather than no drive at all.
    bool any_mounted = false;
    for (const drive_entry& drive : drives) any_mounted = any_mounted || !drive.root.empty();
    if (!any_mounted) drives[2].root = working;

    // The drive whose directory holds the working directory most closely;
    // failing that, the root of the first drive.
    int best = -1;
    for (int i = 0; i < DOS_DRIVE_COUNT; ++i) {
        const std::string& root = drives[i].root;
        if (root.empty()) continue;
        if (root_contains(root, working) && (best < 0 || root.size() > drives[best].root.size())) best = i;
    }
    if (best >= 0) {
        current_drive = best;
        const std::string& root = drives[best].root;
        std::size_t skip = root == "/" ? 1 : root.size() + 1;
        std::string below = working.size() > skip ? working.substr(skip) : std::string();
        for (char& c : below) {
            if (c == '/') c = '\\';
        }
        // A directory too deep for "X:\" and its name to fit a path buffer
        // cannot be DOS's current one; the drive starts at its root instead.
        if (below.size() > CURRENT_DIR_LIMIT) below.clear();
        drives[best].current = below;
    } else {
        for (int i = 0; i < DOS_DRIVE_COUNT; ++i) {
            if (!drives[i].root.empty()) {
                current_drive = i;
                break;
            }
        }
    }
    follow_current_directory();
    return 0;
}

int dos_current_drive() { return current_drive; }

int dos_select_drive(int drive) {
    // DOS leaves the current drive alone when asked for one it does not have.
    if (drive_at(drive) != nullptr) {
        current_drive = drive;
        follow_current_directory();
    }
    return DOS_DRIVE_COUNT;
}

int dos_drive_mounted(int drive) { return drive_at(drive) != nullptr ? 1 : 0; }

int dos_get_current_dir(int drive, char* buffer) {
    const drive_entry* entry = drive_at(drive == 0 ? current_drive : drive - 1);
    if (entry == nullptr) return fail_with(INVALID_DRIVE_DIRECT_CALL);
    std::size_t n = entry->current.size();
    if (n > CURRENT_DIR_LIMIT) n = CURRENT_DIR_LIMIT;
    std::memcpy(buffer, entry->current.c_str(), n);
    buffer[n] = '\0';
    return 0;
}

int dos_chdir(const char* path) {
    host_path target;
    if (resolve_path(path, target, RESOLVE_DIRECT) < 0) return -1;
    struct stat info;
    if (!target.exists || target.device != DEVICE_NONE || stat(target.host.c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode)) {
        return fail_with(DOS_ENOENT);
    }
    if (target.dos.size() > CURRENT_DIR_LIMIT) return fail_with(DOS_ENOENT);
    if (target.drive == current_drive) {
        host_working_directory.clear();
        if (chdir(target.host.c_str()) != 0) return fail_from_host();
        host_working_directory = target.host;
    }
    drives[target.drive].current = target.dos;
    return 0;
}
