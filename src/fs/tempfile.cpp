#include "fs/tempfile.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "support/path.h"

namespace {

// Shuffled a little further on every call; the order carries over.
char temp_alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
constexpr std::uint16_t TEMP_ALPHABET_SIZE = sizeof temp_alphabet - 1;

std::uint16_t temp_state = 0;
bool temp_seeded = false;

// Made and not deleted yet.
std::vector<std::string> live_temp_files;

}  // namespace

std::uint16_t temp_random(std::uint16_t n) {
    if (!temp_seeded) {
        temp_state = static_cast<std::uint16_t>(dos_process_id());
        temp_seeded = true;
    }
    temp_state = static_cast<std::uint16_t>(temp_state * 12345u + 101u);
    return static_cast<std::uint16_t>(temp_state % n);
}

int make_temp_file(char* buffer) {
    // The root of the current drive, named with its letter: the shell may
    // change drives before the file is read back or deleted.
    char name[PATH_BUFFER] = {static_cast<char>('A' + dos_current_drive()), ':', '\\', '\0'};
    terminate_dir_path(name);
    char* end = name + std::strlen(name);
    const int directory_length = static_cast<int>(end - name);
    std::memcpy(end, "TM", 3);
    end += 2;
    const int limit = PATH_BUFFER - 1 - directory_length;
    const int random_length = (limit < 8 ? limit : 8) - 2;

    for (std::uint16_t i = 0; i < TEMP_ALPHABET_SIZE; ++i) {
        const std::uint16_t j = temp_random(TEMP_ALPHABET_SIZE);
        const char swap = temp_alphabet[i];
        temp_alphabet[i] = temp_alphabet[j];
        temp_alphabet[j] = swap;
    }
    for (;;) {
        for (int i = 0; i < random_length; ++i)
            end[i] = temp_alphabet[temp_random(TEMP_ALPHABET_SIZE)];
        end[random_length > 0 ? random_length : 0] = '\0';
        // The file must stay writable and deletable whatever the user's
        // umask says: a read-only temporary file could not be removed.
        const unsigned mask = dos_umask(0);
        const int fd = dos_open(name, DOS_O_WRONLY | DOS_O_CREAT | DOS_O_EXCL, 0644);
        dos_umask(mask);
        if (fd >= 0) {
            std::memcpy(buffer, name, std::strlen(name) + 1);
            live_temp_files.emplace_back(name);
            return fd;
        }
        if (dos_errno != DOS_EEXIST)
            return -1;
    }
}

int remove_temp_file(const char* name) {
    const int result = dos_unlink(name);
    // A file that could not be deleted stays listed: the way out of the
    // shell tries again.
    if (result < 0 && dos_errno != DOS_ENOENT) return result;
    for (auto it = live_temp_files.begin(); it != live_temp_files.end(); ++it) {
        if (*it == name) {
            live_temp_files.erase(it);
            break;
        }
    }
    return result;
}

void remove_temp_files() {
    const int saved_errno = dos_errno;
    for (const std::string& name : live_temp_files) {
        dos_unlink(name.c_str());
    }
    live_temp_files.clear();
    dos_errno = saved_errno;
}
