#include "fs/tempfile.h"

#include "platform/dos.h"
#include "support/fdio.h"

int make_temp_file() {
    const int fd = dos_create_temp();
    if (fd < 0) return -1;
    return move_descriptor_high(fd, true);
}

void remove_temp_files() {
    const int saved_errno = dos_errno;
    dos_release_temps();
    dos_errno = saved_errno;
}
