// DOS attributes of host entries. Read-only comes from the owner-write
// permission, hidden from a leading dot; the SMB convention user.DOSATTRIB
// ("0xNN") may add hidden, system, archive and read-only.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

// Bits a stored value may contribute; directory and device come from the file mode alone.
constexpr unsigned STORED_ATTRIBUTES =
    DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// -1 when the entry has no readable attribute in the text form. `n` is what
// the read of the attribute gave.
int parse_stored(char* text, ssize_t n) {
    // A failed read arrives as -1 and leaves here before the buffer is looked at; "0x" plus one
    // digit is the shortest text accepted.
    if (n < 3) return -1;
    // The attribute value need not end in a null. Both callers read at most one byte less than the
    // buffer, so index n stays inside it.
    text[n] = '\0';
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return -1;
    unsigned value = 0;
    int digits = 0;
    // Stops at the first non-hex character or after eight digits, which just fit 32 bits: "0x21"
    // gives 2 * 16 + 1 = 33.
    for (const char* p = text + 2; hex_digit(*p) >= 0 && digits < 8; ++p, ++digits) {
        value = value * 16 + static_cast<unsigned>(hex_digit(*p));
    }
    if (digits == 0) return -1;
    // The low byte is never negative, so it can't be mistaken for -1.
    return static_cast<int>(value & 0xFF);
}

// A value longer than 31 bytes makes the read fail with ERANGE and counts as none stored.
constexpr std::size_t STORED_TEXT_SIZE = 32;

int stored_attributes(const std::string& host) {
    char text[STORED_TEXT_SIZE];
    return parse_stored(text, getxattr(host.c_str(), "user.DOSATTRIB", text, sizeof text - 1));
}

unsigned combine(const char* name, const struct stat& info, int stored) {
    unsigned attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= DOS_ATTR_DIRECTORY;
    if (S_ISCHR(info.st_mode)) attributes |= DOS_ATTR_DEVICE;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= DOS_ATTR_READONLY;
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
        attributes |= DOS_ATTR_HIDDEN;
    }
    // Stored bits only add: "0x0" doesn't clear a derived read-only or hidden bit, but does
    // suppress the archive default of regular files.
    if (stored >= 0) attributes |= static_cast<unsigned>(stored) & STORED_ATTRIBUTES;
    else if (S_ISREG(info.st_mode)) attributes |= DOS_ATTR_ARCHIVE;
    return attributes;
}

}  // namespace

unsigned attributes_of(const std::string& host, const char* name, const struct stat& info) {
    return combine(name, info, S_ISCHR(info.st_mode) ? -1 : stored_attributes(host));
}

unsigned handle_attributes(int fd, const char* name, const struct stat& info) {
    int stored = -1;
    if (!S_ISCHR(info.st_mode)) {
        char text[STORED_TEXT_SIZE];
        // Reading through the descriptor avoids a second path lookup.
        stored = parse_stored(text, fgetxattr(fd, "user.DOSATTRIB", text, sizeof text - 1));
    }
    return combine(name, info, stored);
}

int dos_get_attributes(const char* path, unsigned* attributes) {
    host_path target;
    if (resolve_path(path, target) < 0) return -1;
    // Devices are answered before the existence check and without a host status.
    if (target.device != DEVICE_NONE) {
        *attributes = DOS_ATTR_DEVICE;
        return 0;
    }
    struct stat info;
    if (!target.exists || !host_status(target.host, info)) return fail_with(DOS_ENOENT);
    const char* name = target.dos.c_str() + target.last_start;
    *attributes = attributes_of(target.host, name, info);
    return 0;
}
