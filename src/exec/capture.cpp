#include "exec/capture.h"

#include "core/report.h"
#include "fs/tempfile.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/path.h"

std::unique_ptr<capture_record> capture_list;

namespace {

capture_record* find_capture(int key) {
    for (capture_record* record = capture_list.get(); record != nullptr; record = record->next.get()) {
        if (!record->kept && record->key == key) {
            return record;
        }
    }
    return nullptr;
}

void push_capture(std::unique_ptr<capture_record> record) {
    record->next = std::move(capture_list);
    capture_list = std::move(record);
}

void unlink_capture(capture_record* record) {
    for (std::unique_ptr<capture_record>* link = &capture_list; *link; link = &(*link)->next) {
        if (link->get() == record) {
            std::unique_ptr<capture_record> rest = std::move(record->next);
            *link = std::move(rest);
            return;
        }
    }
}

// Deletes the file quietly: used where the capture has already failed.
void discard_file(const std::string& name) {
    const int saved_errno = dos_errno;
    if (!name.empty()) {
        remove_temp_file(name.c_str());
    }
    dos_errno = saved_errno;
}

int keep_private(int fd) {
    if (fd > 2) {
        dos_set_private(fd, true);
    }
    return fd;
}

// Standard output is about to move: what the shell wrote so far belongs
// where it pointed until now.
void flush_if_stdout(int fd) {
    if (fd == 1) {
        stream_flush(dos_stdout);
    }
}

}  // namespace

int capture_begin(std::int16_t* out, int target, int no_target) {
    auto record = std::make_unique<capture_record>();
    record->target = static_cast<std::int16_t>(no_target ? -1 : target);

    stream_flush(dos_stdout);
    const int saved = move_descriptor_high(dup_keep_mode(1));
    if (saved < 0) {
        return -1;
    }
    keep_private(saved);

    char name[PATH_BUFFER];
    const int file = move_descriptor_high(make_temp_file(name));
    if (file < 0 || file == 1 || dup2_keep_mode(file, 1) < 0) {
        const int saved_errno = dos_errno;
        if (file >= 0) {
            if (file == 1) {
                // Standard output was closed and the file took its number.
                dos_close(1);
            } else {
                close_unless_standard(file);
            }
            remove_temp_file(name);
        }
        close_unless_standard(saved);
        dos_errno = saved_errno;
        return -1;
    }
    close_unless_standard(file);

    record->name = name;
    record->key = static_cast<std::int16_t>(saved);
    record->saved = static_cast<std::int16_t>(saved);
    record->replaced = 1;
    if (out != nullptr) {
        *out = 0;
    }
    push_capture(std::move(record));
    return saved;
}

int capture_switch(int key, int status) {
    capture_record* record = find_capture(key);
    if (record == nullptr) {
        return -1;
    }
    if (record->saved >= 0) {
        flush_if_stdout(record->replaced);
        dup2_keep_mode(record->saved, record->replaced);
        close_unless_standard(record->saved);
        record->saved = -1;
    }
    record->status = static_cast<std::int16_t>(status);

    const int reader = move_descriptor_high(dos_open(record->name.c_str(), DOS_O_RDONLY, 0666));
    if (reader < 0) {
        discard_file(record->name);
        unlink_capture(record);
        return -1;
    }
    keep_private(reader);

    int new_key = reader;
    if (record->target >= 0) {
        const int target = record->target;
        const int saved = move_descriptor_high(dup_keep_mode(target));
        if (saved < 0 || reader == target || dup2_keep_mode(reader, target) < 0) {
            const int saved_errno = dos_errno;
            close_unless_standard(reader);
            close_unless_standard(saved);
            discard_file(record->name);
            unlink_capture(record);
            dos_errno = saved_errno;
            return -1;
        }
        keep_private(saved);
        close_unless_standard(reader);
        record->saved = static_cast<std::int16_t>(saved);
        record->replaced = static_cast<std::int16_t>(target);
        new_key = saved;
    }
    record->key = static_cast<std::int16_t>(new_key);
    return new_key;
}

namespace {

// The steps of capture_end for one record, which is then released.
int end_capture(capture_record* record) {
    const int saved_errno = dos_errno;
    const int key = record->key;
    bool key_closed = false;

    // Before the switch `saved` is the copy of standard output; after it,
    // the copy of the target: put it back where it came from.
    if (record->saved >= 0) {
        flush_if_stdout(record->replaced);
        dup2_keep_mode(record->saved, record->replaced);
        close_unless_standard(record->saved);
        key_closed = record->saved == key;
        record->saved = -1;
    }
    if (key > 2 && !key_closed) close_unless_standard(key);

    // The record goes before a failed removal is told: the report may end
    // the shell, whose exit path ends every capture still listed.
    const std::string name = std::move(record->name);
    const int status = record->status;
    unlink_capture(record);
    if (!name.empty() && remove_temp_file(name.c_str()) < 0 && dos_errno != DOS_ENOENT) {
        report_errno(nullptr, name.c_str());
    }
    dos_errno = saved_errno;
    return status;
}

}  // namespace

int capture_end(int key) {
    capture_record* record = find_capture(key);
    if (record == nullptr) {
        return -1;
    }
    return end_capture(record);
}

void capture_keep(int key, bool close_reader) {
    capture_record* record = find_capture(key);
    if (record == nullptr) {
        return;
    }
    if (close_reader && key != record->saved) close_unless_standard(key);
    record->kept = true;
}

void capture_end_all() {
    while (capture_list) {
        capture_record* record = capture_list.get();
        if (record->kept) {
            // Its descriptor was handed over for good; only the file is left.
            record->saved = -1;
            record->key = -1;
        }
        end_capture(record);
    }
    remove_temp_files();
}

int pipe_stage_begin() {
    return capture_begin(nullptr, 0, 0);
}

int pipe_stage_switch(int key, int status) {
    return capture_switch(key, status);
}

void pipe_stage_end(int key) {
    capture_end(key);
}
