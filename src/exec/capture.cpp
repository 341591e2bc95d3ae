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

// The capture that was writing gives up its handle while a newer one runs:
// standard output is its file and nothing else reaches it, so its text can
// wait in memory. false when it must keep the file.
bool suspend(capture_record* record) {
    const int file = record->file;
    if (!record->writing || record->suspended || file < 0 || !dos_same_temp_file(1, file) ||
        dos_temp_handle_count(file) != 2) {
        return false;
    }
    stream_flush(dos_stdout);
    const int saved_errno = dos_errno;
    const long length = dos_tell(file);
    std::string text;
    if (length < 0 || dos_lseek(file, 0, DOS_SEEK_SET) < 0) {
        dos_errno = saved_errno;
        return false;
    }
    text.resize(static_cast<std::size_t>(length));
    long done = 0;
    while (done < length) {
        const long count = dos_read(file, text.data() + done, static_cast<unsigned long>(length - done));
        if (count <= 0) break;
        done += count;
    }
    if (done != length || dos_lseek(file, length, DOS_SEEK_SET) < 0) {
        dos_errno = saved_errno;
        return false;
    }
    record->held = std::move(text);
    record->suspended = true;
    forget_temp_file(file);
    close_unless_standard(file);
    record->file = -1;
    return true;
}

// Standard output goes back into a file of a suspended capture, its text
// first. A capture that cannot get one keeps no file and fails at its
// switch.
void resume(capture_record* record) {
    const int file = take_temp_file();
    if (file < 0) return;
    const long length = static_cast<long>(record->held.size());
    if (dos_write(file, record->held.data(), record->held.size()) != length || dup2_keep_mode(file, 1) < 0) {
        give_back_temp_file(file);
        return;
    }
    record->file = static_cast<std::int16_t>(file);
    record->suspended = false;
    std::string().swap(record->held);
}

// Puts the replaced descriptor back from its saved copy, or resumes the
// capture this one suspended.
void put_back(capture_record* record) {
    if (record->resumes) {
        record->resumes = false;
        flush_if_stdout(1);
        if (record->next) resume(record->next.get());
        return;
    }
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

// The writer is gone: the file's own handle reads it from the start, up
// to where the writing ended. The reader, or -1 with the record given up;
// a suspended capture that got no file back has lost its text.
int stop_writing(capture_record* record, int status) {
    put_back(record);
    record->status = static_cast<std::int16_t>(status);
    record->writing = false;
    const int reader = record->file;
    if (reader < 0) {
        abandon(record);
        dos_errno = DOS_EMFILE;
        return -1;
    }
    const long length = dos_tell(reader);
    if (length < 0 || finish_temp_text(reader, length) < 0) {
        abandon(record);
        return -1;
    }
    return reader;
}

}  // namespace

int capture_begin(std::int16_t* out, int target, int no_target) {
    auto record = std::make_unique<capture_record>();
    record->target = static_cast<std::int16_t>(no_target ? -1 : target);

    stream_flush(dos_stdout);
    capture_record* writing = capture_list.get();
    if (writing != nullptr && !writing->suspended) {
        const int file = take_temp_file();
        if (file >= 0 && file != 1 && suspend(writing)) {
            if (dup2_keep_mode(file, 1) < 0) {
                // Standard output is still the suspended capture's file.
                const int saved_errno = dos_errno;
                give_back_temp_file(file);
                resume(writing);
                dos_errno = saved_errno;
                return -1;
            }
            record->file = static_cast<std::int16_t>(file);
            record->key = static_cast<std::int16_t>(file);
            record->resumes = true;
            if (out != nullptr) {
                *out = 0;
            }
            push_capture(std::move(record));
            return file;
        }
        if (file >= 0) give_back_temp_file(file);
    }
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
    const int reader = stop_writing(record, status);
    if (reader < 0) {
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

int pipe_stage_begin() { return capture_begin(nullptr, 0, 0); }

int pipe_stage_switch(int key, int status, int previous) {
    capture_record* before = previous >= 0 ? find_capture(previous) : nullptr;
    if (before == nullptr || before->target != 0 || before->replaced != 0 || before->saved < 0) {
        return capture_switch(key, status);
    }
    capture_record* record = find_capture(key);
    if (record == nullptr) {
        return -1;
    }
    const int reader = stop_writing(record, status);
    if (reader < 0) {
        return -1;
    }
    if (reader == 0 || dup2_keep_mode(reader, 0) < 0) {
        abandon(record);
        return -1;
    }
    // This stage puts back what the first one replaced; the stage before
    // has nothing left to hold.
    record->saved = before->saved;
    record->replaced = 0;
    record->key = static_cast<std::int16_t>(reader);
    before->saved = -1;
    release_file(before);
    unlink_capture(before);
    return reader;
}

void pipe_stage_end(int key) { capture_end(key); }
