#include "edit/history_file.h"

#include <string>

#include "platform/dos.h"
#include "support/path.h"
#include "support/strings.h"

namespace {

constexpr unsigned long READ_CHUNK = 512;
constexpr const char* LOCK_EXTENSION = ".$LK";
constexpr const char* FRESH_EXTENSION = ".$TM";

// The history file's name with another extension: DOS names allow one.
std::string sibling_name(const char* path, const char* extension) {
    std::string name = path;
    // The dot is looked for in the base name only, so one in a directory name does not cut the
    // path short: A.B\HIST gives A.B\HIST.$LK.
    const char* base = base_name(path);
    const char* dot = sjis_find_last_char(base, '.');
    if (dot != nullptr) name.resize(static_cast<std::size_t>(dot - path));
    return name + extension;
}

// The file must be one the writer can replace: not a device (CON would be
// read as the history, the keys never ending it) and not one of the names
// it makes beside the file for itself, which it removes. 0, or -1 with
// error 13.
int check_history_file(const char* path) {
    const char* dot = sjis_find_last_char(base_name(path), '.');
    if (dot != nullptr &&
        (compare_nocase(dot, LOCK_EXTENSION) == 0 || compare_nocase(dot, FRESH_EXTENSION) == 0)) {
        dos_errno = DOS_EACCES;
        return -1;
    }
    int fd = dos_open(path, DOS_O_RDONLY);
    if (fd < 0) {
        if (dos_errno != DOS_ENOENT) return -1;
        dos_errno = 0;
        return 0;
    }
    unsigned info = 0;
    bool device = dos_device_info(fd, &info) == 0 && (info & DOS_DEVICE_CHAR);
    dos_close(fd);
    if (!device) return 0;
    dos_errno = DOS_EACCES;
    return -1;
}

// Shells that end together take turns; the lock lasts as long as the shell
// that holds it.
class history_lock {
public:
    explicit history_lock(const char* path)
        : name_(sibling_name(path, LOCK_EXTENSION)), handle_(dos_lock(name_.c_str())) {}
    ~history_lock() {
        if (handle_ >= 0) dos_unlock(handle_, name_.c_str());
    }
    history_lock(const history_lock&) = delete;
    history_lock& operator=(const history_lock&) = delete;

private:
    std::string name_;
    int handle_;
};

// 0, also for a file that does not exist; -1 when it cannot be read.
int read_lines(const char* path, history& lines) {
    int fd = dos_open(path, DOS_O_RDONLY);
    if (fd < 0) {
        if (dos_errno != DOS_ENOENT) return -1;
        dos_errno = 0;
        return 0;
    }
    std::string text;
    char chunk[READ_CHUNK];
    long count;
    while ((count = dos_read(fd, chunk, READ_CHUNK)) > 0) text.append(chunk, static_cast<std::size_t>(count));
    dos_close(fd);
    if (count < 0) return -1;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t length = end - start;
        // The length test keeps an empty line from looking at the byte before its own start. Lines
        // ending in a bare newline are read as well.
        if (length > 0 && text[end - 1] == '\r') --length;
        history_add(lines, text.substr(start, length), false);
        start = end + 1;
    }
    return 0;
}

int write_lines(const char* path, const history& lines) {
    std::string text;
    for (const std::string& entry : lines.entries) text += entry + "\r\n";
    int fd = dos_open(path, DOS_O_WRONLY | DOS_O_CREAT | DOS_O_TRUNC);
    if (fd < 0) return -1;
    long written = dos_write(fd, text.data(), text.size());
    int closed = dos_close(fd);
    if (written != static_cast<long>(text.size()) || closed < 0) {
        // A full disk shows as a short count without an error, so the code is set here.
        if (written >= 0 && closed == 0) dos_errno = DOS_ENOSPC;
        return -1;
    }
    return 0;
}

}  // namespace

int history_load(history& lines, const char* path) {
    if (check_history_file(path) < 0) return -1;
    history_lock lock(path);
    return read_lines(path, lines);
}

int history_check(const char* path) {
    if (check_history_file(path) < 0) return -1;
    unsigned attributes = 0;
    if (dos_get_attributes(path, &attributes) == 0) {
        if (!(attributes & (DOS_ATTR_DIRECTORY | DOS_ATTR_READONLY))) return 0;
        dos_errno = DOS_EACCES;
        return -1;
    }
    if (dos_errno != DOS_ENOENT) return -1;
    // A drive root is a folder that has no entry of its own.
    std::string folder(path, static_cast<std::size_t>(base_name(path) - path));
    if (folder.size() <= 3) return 0;
    folder.pop_back();
    if (dos_get_attributes(folder.c_str(), &attributes) < 0) return -1;
    if (attributes & DOS_ATTR_DIRECTORY) return 0;
    dos_errno = DOS_ENOENT;
    return -1;
}

int history_save(const history& lines, const char* path) {
    if (check_history_file(path) < 0) return -1;
    history_lock lock(path);
    history merged;
    if (read_lines(path, merged) < 0) return -1;
    for (const std::string& line : lines.added) history_add(merged, line, false);
    // The old file stays whole until the new one is complete.
    std::string fresh = sibling_name(path, FRESH_EXTENSION);
    if (write_lines(fresh.c_str(), merged) < 0 || dos_replace(fresh.c_str(), path) < 0) {
        int error = dos_errno;
        dos_unlink(fresh.c_str());
        dos_errno = error;
        return -1;
    }
    return 0;
}
