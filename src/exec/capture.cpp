#include "exec/capture.h"

#include "fs/tempfile.h"
#include "platform/dos.h"
#include "support/fdio.h"

std::unique_ptr<capture_record> capture_list;

namespace {

capture_record* find_capture(int key) {
    for (capture_record* record = capture_list.get(); record != nullptr; record = record->next.get()) {
        if (record->key == key) {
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

// Standard output is about to move: what the shell wrote so far belongs
// where it pointed until now.
void flush_if_stdout(int fd) {
    if (fd == 1) {
        stream_flush(dos_stdout);
    }
}

// Puts the replaced descriptor back from its saved copy.
void put_back(capture_record* record) {
    if (record->saved >= 0) {
        flush_if_stdout(record->replaced);
        dup2_keep_mode(record->saved, record->replaced);
        close_unless_standard(record->saved);
        record->saved = -1;
    }
}

// The file goes back for a later text once nothing reads it.
void release_file(capture_record* record) {
    if (record->file >= 0) {
        give_back_temp_file(record->file);
        record->file = -1;
    }
}

// A capture that has failed: what it holds is given up quietly.
void abandon(capture_record* record) {
    const int saved_errno = dos_errno;
    release_file(record);
    unlink_capture(record);
    dos_errno = saved_errno;
}

}  // namespace

int capture_begin(std::int16_t* out, int target, int no_target) {
    auto record = std::make_unique<capture_record>();
    record->target = static_cast<std::int16_t>(no_target ? -1 : target);

    stream_flush(dos_stdout);
    const int saved = save_descriptor(1);
    if (saved < 0) {
        return -1;
    }
    const int file = take_temp_file();
    if (file < 0 || file == 1 || dup2_keep_mode(file, 1) < 0) {
        const int saved_errno = dos_errno;
        if (file == 1) {
            // Standard output was closed and the file took its number.
            forget_temp_file(file);
            dos_close(1);
        } else if (file >= 0) {
            give_back_temp_file(file);
        }
        close_unless_standard(saved);
        dos_errno = saved_errno;
        return -1;
    }
    record->file = static_cast<std::int16_t>(file);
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
    put_back(record);
    record->status = static_cast<std::int16_t>(status);

    // The writer is gone: the file's own handle reads it from the start,
    // up to where the writing ended.
    const int reader = record->file;
    const long length = dos_tell(reader);
    if (length < 0 || finish_temp_text(reader, length) < 0) {
        abandon(record);
        return -1;
    }
    int new_key = reader;
    if (record->target >= 0) {
        const int target = record->target;
        const int saved = save_descriptor(target);
        if (saved < 0 || reader == target || dup2_keep_mode(reader, target) < 0) {
            const int saved_errno = dos_errno;
            close_unless_standard(saved);
            abandon(record);
            dos_errno = saved_errno;
            return -1;
        }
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
    // Before the switch `saved` is the copy of standard output (and the
    // key); after it, the copy of the target: put it back where it came from.
    const bool key_is_saved = record->saved >= 0 && record->saved == key;
    put_back(record);
    if (key > 2 && !key_is_saved && key != record->file) close_unless_standard(key);
    release_file(record);
    const int status = record->status;
    unlink_capture(record);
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

void capture_end_all() {
    while (capture_list) {
        end_capture(capture_list.get());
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
