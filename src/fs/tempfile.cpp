/*
 * Lends out temporary files from a small table, so that one whose text has been read can serve
 * again. A caller takes a file, writes from its start, calls finish_temp_text with the length,
 * reads, then gives it back or has it forgotten. A file taken while both slots are full goes
 * unrecorded, so giving it back closes it.
 */
#include "fs/tempfile.h"

#include <cstdint>

#include "platform/dos.h"
#include "support/fdio.h"

namespace {

// Two are enough for a pipeline stage with a capture inside it; each kept
// file holds one of the twenty handles.
struct kept_file {
    std::int16_t fd = -1;
    std::int32_t size = 0;  // the longest text it may still hold
    bool taken = false;
};

constexpr int KEPT_FILES = 2;
kept_file kept[KEPT_FILES];

kept_file* kept_slot(int fd) {
    for (kept_file& slot : kept) {
        if (slot.fd >= 0 && slot.fd == fd) return &slot;
    }
    return nullptr;
}

}  // namespace

int make_temp_file() {
    const int fd = dos_create_temp();
    if (fd < 0) return -1;
    return move_descriptor_high(fd, true);
}

int take_temp_file() {
    kept_file* empty_slot = nullptr;
    for (kept_file& slot : kept) {
        if (slot.fd >= 0 && !slot.taken) {
            // Rewinding comes before the slot is marked, so a failed seek leaves it free.
            if (dos_lseek(slot.fd, 0, DOS_SEEK_SET) < 0) return -1;
            slot.taken = true;
            return slot.fd;
        }
        if (slot.fd < 0 && empty_slot == nullptr) empty_slot = &slot;
    }
    const int fd = make_temp_file();
    if (fd >= 0 && empty_slot != nullptr) *empty_slot = kept_file{static_cast<std::int16_t>(fd), 0, true};
    return fd;
}

int finish_temp_text(int fd, long length) {
    kept_file* slot = kept_slot(fd);
    if (slot != nullptr) {
        // If the file held 500 bytes and the new text has 80, it is cut to 80; a longer text has
        // overwritten the old one already.
        if (slot->size > length && dos_truncate(fd, length) < 0) return -1;
        slot->size = static_cast<std::int32_t>(length);
    }
    return dos_lseek(fd, 0, DOS_SEEK_SET) < 0 ? -1 : 0;
}

void give_back_temp_file(int fd) {
    if (kept_file* slot = kept_slot(fd)) {
        slot->taken = false;
        return;
    }
    close_unless_standard(fd);
}

void forget_temp_file(int fd) {
    if (kept_file* slot = kept_slot(fd)) *slot = kept_file{};
}

void remove_temp_files() {
    // Keeps the clean-up calls from changing the error number the caller sees.
    const int saved_errno = dos_errno;
    for (kept_file& slot : kept) {
        if (slot.fd >= 0 && !slot.taken) close_unless_standard(slot.fd);
        slot = kept_file{};
    }
    dos_release_temps();
    dos_errno = saved_errno;
}
