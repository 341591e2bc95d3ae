// Host errors in the DOS runtime's numbering. Whatever the host reports, the
// shell only ever sees a number for which the runtime has a text.
#include <cerrno>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

struct error_row {
    int host;
    int dos;
};

// Names the host keeps for a failure DOS would call "access denied" all map
// to 13; every errno missing here is an invalid request (22).
constexpr error_row error_table[] = {
    {EINTR, DOS_EOK},        {ENOENT, DOS_ENOENT},  {ENOTDIR, DOS_ENOENT},  {ENAMETOOLONG, DOS_ENOENT},
    {ELOOP, DOS_ENOENT},     {E2BIG, DOS_E2BIG},    {ENOEXEC, DOS_ENOEXEC}, {EBADF, DOS_EBADF},
    {ENOMEM, DOS_ENOMEM},    {EAGAIN, DOS_ENOMEM},  {EACCES, DOS_EACCES},   {EPERM, DOS_EACCES},
    {EROFS, DOS_EACCES},     {ETXTBSY, DOS_EACCES}, {EBUSY, DOS_EACCES},    {ENOTEMPTY, DOS_EACCES},
    {EEXIST, DOS_EEXIST},    {EISDIR, DOS_EACCES},  {EXDEV, DOS_EXDEV},     {ENODEV, DOS_ENODEV},
    {ENXIO, DOS_ENODEV},     {EMFILE, DOS_EMFILE},  {ENFILE, DOS_EMFILE},   {ENOSPC, DOS_ENOSPC},
    {EDQUOT, DOS_ENOSPC},    {EFBIG, DOS_ENOSPC},   {EDOM, DOS_EDOM},       {ERANGE, DOS_ERANGE},
    {EOVERFLOW, DOS_ERANGE},
};

}  // namespace

int map_host_error(int host_error) {
    for (const error_row& row : error_table) {
        if (row.host == host_error) return row.dos;
    }
    return DOS_EINVAL;
}

int fail_from_host() {
    dos_errno = map_host_error(errno);
    return -1;
}

int fail_with(int error) {
    dos_errno = error;
    return -1;
}
