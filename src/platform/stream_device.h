// What the shared stream layer (platform/streams.cpp) needs from a back end,
// beside the calls of dos.h.
#pragma once

#include <cstddef>

// One write of as much as the handle takes: the count (0 when nothing was
// taken, a full disk), or -1 with dos_errno set. A write that a signal cut
// short before anything went out is tried again by the back end.
long stream_device_write(int fd, const char* data, std::size_t length);
// A character device: its output goes out at once, unbuffered.
bool stream_device_is_char(int fd);
