// The DOS part of the stream layer (a write and the device test), and the
// console: key reading and the line editor's raw mode.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos/backend.h"
#include "platform/stream_device.h"

long stream_device_write(int fd, const char* data, std::size_t length) { return dos_write(fd, data, length); }

bool stream_device_is_char(int fd) { return dos_is_char_device(fd) != 0; }

// ---------------------------------------------------------------- console

int dos_read_key() {
    // Function 07h reads handle 0 raw; on a file it would not see the end,
    // so a redirected input is read a byte at a time and its end reads as 3.
    if (!dos_is_char_device(0)) {
        unsigned char c = 0;
        return dos_read(0, &c, 1) == 1 ? c : 3;
    }
    dos_regs r;
    r.ax = 0x0700;
    int21(r);
    return r.ax & 0xFF;
}

// ---------------------------------------------------------------- the line editor's console
//
// Raw mode is the console device's binary mode (IOCTL 4401h, bit 5): reads
// come key by key without echo, and DOS leaves Ctrl-C to the reader. The
// mode belongs to the device, not to the program, so every way out puts the
// cooked mode back.

namespace {

int raw_fd = -1;
unsigned raw_saved_info;
bool raw_exit_registered;
int raw_columns;

void set_device_info(int fd, unsigned info) {
    dos_regs r;
    r.ax = 0x4401;
    r.bx = static_cast<std::uint16_t>(fd);
    r.dx = static_cast<std::uint16_t>(info & 0xFF);
    int21(r);
}

void restore_console_mode() {
    if (raw_fd < 0) return;
    set_device_info(raw_fd, raw_saved_info);
    raw_fd = -1;
}

// The BIOS keeps the text columns at 0040:004Ah and its clock ticks
// (18.2 a second) at 0040:006Ch.
int bios_columns() { return far_peek16(0x40, 0x4A); }

std::uint32_t bios_ticks() {
    return static_cast<std::uint32_t>(far_peek16(0x40, 0x6E)) << 16 | far_peek16(0x40, 0x6C);
}

}  // namespace

int dos_console_raw(int fd, bool raw) {
    if (!raw) {
        if (raw_fd == fd) restore_console_mode();
        return 0;
    }
    if (raw_fd == fd) return 0;
    restore_console_mode();
    unsigned info = 0;
    if (dos_device_info(fd, &info) < 0) return -1;
    if ((info & DOS_DEVICE_CHAR) == 0 || (info & (DOS_DEVICE_CONSOLE_IN | DOS_DEVICE_CONSOLE_OUT)) == 0) {
        return fail_with(DOS_EINVAL);
    }
    raw_saved_info = info & 0xFF;
    set_device_info(fd, raw_saved_info | 0x20);
    raw_fd = fd;
    raw_columns = dos_console_columns(fd);
    if (!raw_exit_registered) {
        raw_exit_registered = true;
        dos_at_exit(restore_console_mode);
    }
    return 0;
}

namespace {

// The scan code of an extended key, handed out by the call after its 0.
int pending_scan = -1;

bool bios_key_ready() {
    std::uint32_t ax = 0x0100;
    std::uint8_t none = 0;
    asm volatile("int $0x16\n\tsetz %1" : "+a"(ax), "=q"(none) : : "cc", "memory");
    return none == 0;
}

std::uint16_t bios_read_key() {
    std::uint32_t ax = 0;
    asm volatile("int $0x16" : "+a"(ax) : : "cc", "memory");
    return static_cast<std::uint16_t>(ax);
}

// Gives the rest of the time slice to a multitasker while no key is there
// (INT 2Fh 1680h; nothing happens where none listens).
void idle() {
    std::uint32_t ax = 0x1680;
    asm volatile("int $0x2f" : "+a"(ax) : : "cc", "memory");
}

// The keys of the line editor come from the BIOS, not through DOS: DOS
// would echo them where the console's binary mode is not kept (DOSBox), or
// hold a key back until the next one comes (FreeDOS). Ctrl-C is the key 3;
// Ctrl-Break (noted by INT 1Bh, and left as an empty key word) is too.
int bios_console_key() {
    if (pending_scan >= 0) {
        const int scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    for (;;) {
        if (take_break_typed()) {
            while (bios_key_ready() && bios_read_key() == 0) {
            }
            return 3;
        }
        if (bios_key_ready()) {
            const std::uint16_t key = bios_read_key();
            if (key == 0) return 3;
            const int character = key & 0xFF;
            if (character != 0) return character;
            pending_scan = key >> 8;
            return 0;
        }
        idle();
    }
}

}  // namespace

int dos_console_key(int fd) {
    if (fd == raw_fd) return bios_console_key();
    unsigned char c = 0;
    dos_regs r;
    r.ax = 0x3F00;
    r.bx = static_cast<std::uint16_t>(fd);
    r.cx = 1;
    r.ds_dx(&c);
    interruptible_int21(r);
    if (io_interrupted) return fail_with(DOS_EOK);
    if (r.carry) return fail_dos(r);
    return r.ax == 0 ? 256 : c;
}

int dos_console_columns(int) {
    int columns = bios_columns();
    return columns > 0 ? columns : 80;
}

// The BIOS keeps the last row's number from the EGA on; before it, 25 rows.
int dos_console_rows(int) {
    int last_row = far_peek16(0x40, 0x84) & 0xFF;
    return last_row > 0 ? last_row + 1 : 25;
}

int dos_console_resized() {
    if (raw_fd < 0) return 0;
    int columns = dos_console_columns(raw_fd);
    if (columns == raw_columns) return 0;
    raw_columns = columns;
    return 1;
}

// Nothing outside the program asks it to end.
int dos_end_requested() { return 0; }
void dos_end_as_requested() { dos_exit(1); }

void dos_delay(unsigned milliseconds) {
    std::uint32_t ticks = (static_cast<std::uint32_t>(milliseconds) * 182 + 9999) / 10000;
    std::uint32_t start = bios_ticks();
    while (true) {
        std::uint32_t now = bios_ticks();
        if (now < start || now - start >= ticks) return;  // done, or past midnight
    }
}

// ---------------------------------------------------------------- console controls without ANSI.SYS
//
// The line editor and cls move the cursor and erase with the ANSI controls
// (ESC [ n A/B/C/D, ESC [ row;col H, ESC [ K, ESC [ 2 J). Without a driver
// that knows them DOS would show them as text; then the back end carries
// them out itself with the BIOS video services, and writes the text between
// them through DOS as before. A control cut in two by the writes is put
// together again.

namespace {

// INT 2Fh AX=1A00h: AL = FFh when ANSI.SYS (or a driver like it) is there.
int ansi_known = -1;

bool ansi_present() {
    if (ansi_known < 0) {
        std::uint32_t ax = 0x1A00;
        asm volatile("int $0x2f" : "+a"(ax) : : "cc", "memory");
        ansi_known = (ax & 0xFF) == 0xFF ? 1 : 0;
    }
    return ansi_known == 1;
}

struct video_regs {
    std::uint32_t ax = 0, bx = 0, cx = 0, dx = 0;
};

void int10(video_regs& r) {
    // Some BIOSes lose BP in their scroll call.
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "cc", "memory");
}

std::uint32_t video_page() { return far_peek(0x40, 0x62); }
int screen_columns() { return bios_columns() > 0 ? bios_columns() : 80; }
int screen_rows() { return far_peek(0x40, 0x84) != 0 ? far_peek(0x40, 0x84) + 1 : 25; }

struct cursor_place {
    int row = 0, column = 0;
};

cursor_place get_cursor() {
    video_regs r;
    r.ax = 0x0300;
    r.bx = video_page() << 8;
    int10(r);
    return cursor_place{static_cast<int>((r.dx >> 8) & 0xFF), static_cast<int>(r.dx & 0xFF)};
}

void set_cursor(int row, int column) {
    const int rows = screen_rows();
    const int columns = screen_columns();
    row = row < 0 ? 0 : row >= rows ? rows - 1 : row;
    column = column < 0 ? 0 : column >= columns ? columns - 1 : column;
    video_regs r;
    r.ax = 0x0200;
    r.bx = video_page() << 8;
    r.dx = static_cast<std::uint32_t>(row << 8 | column);
    int10(r);
}

std::uint32_t attribute_at_cursor() {
    video_regs r;
    r.ax = 0x0800;
    r.bx = video_page() << 8;
    int10(r);
    return (r.ax >> 8) & 0xFF;
}

// Blanks from the cursor on, which stays where it is.
void blanks(int count) {
    if (count <= 0) return;
    video_regs r;
    r.ax = 0x0900 | ' ';
    r.bx = video_page() << 8 | attribute_at_cursor();
    r.cx = static_cast<std::uint32_t>(count);
    int10(r);
}

void clear_screen() {
    video_regs r;
    r.ax = 0x0600;
    r.bx = attribute_at_cursor() << 8;
    r.cx = 0;
    r.dx = static_cast<std::uint32_t>((screen_rows() - 1) << 8 | (screen_columns() - 1));
    int10(r);
    set_cursor(0, 0);
}

// The control being read: 0 outside one, 1 after ESC, 2 after ESC [.
struct control_reader {
    int state = 0;
    int parameters[2] = {};
    int count = 0;  // parameters begun
    cursor_place saved;
};

control_reader control;

int parameter(int index, int fallback) {
    return index < control.count && control.parameters[index] > 0 ? control.parameters[index] : fallback;
}

void carry_out(char final) {
    cursor_place at = get_cursor();
    const int n = parameter(0, 1);
    switch (final) {
    case 'A':
        set_cursor(at.row - n, at.column);
        break;
    case 'B':
        set_cursor(at.row + n, at.column);
        break;
    case 'C':
        set_cursor(at.row, at.column + n);
        break;
    case 'D':
        set_cursor(at.row, at.column - n);
        break;
    case 'H':
    case 'f':
        set_cursor(parameter(0, 1) - 1, parameter(1, 1) - 1);
        break;
    case 'K':
        if (control.count == 0 || control.parameters[0] == 0) blanks(screen_columns() - at.column);
        break;
    case 'J':
        if (control.count > 0 && control.parameters[0] == 2) {
            clear_screen();
        } else if (control.count == 0 || control.parameters[0] == 0) {
            blanks((screen_rows() - at.row) * screen_columns() - at.column);
        }
        break;
    case 's':
        control.saved = at;
        break;
    case 'u':
        set_cursor(control.saved.row, control.saved.column);
        break;
    default:
        break;  // colours and the rest: nothing to show
    }
}

// Takes one byte of a control; false when the byte is no part of one.
bool take_control_byte(char c) {
    switch (control.state) {
    case 0:
        if (c != '\x1b') return false;
        control.state = 1;
        return true;
    case 1:
        if (c == '[') {
            control.state = 2;
            control.count = 0;
            control.parameters[0] = control.parameters[1] = 0;
        } else {
            control.state = 0;  // ESC and another byte: both dropped
        }
        return true;
    default:
        if (c >= '0' && c <= '9') {
            if (control.count == 0) control.count = 1;
            int& p = control.parameters[control.count - 1 < 2 ? control.count - 1 : 1];
            if (p < 1000) p = p * 10 + (c - '0');
        } else if (c == ';') {
            control.count = (control.count == 0 ? 1 : control.count) + 1;
            if (control.count > 2) control.count = 2;
        } else if (c >= '@' && c <= '~') {
            control.state = 0;
            carry_out(c);
        } else if (c < 0x20 || c > '~') {
            control.state = 0;  // not a control after all
        }
        return true;
    }
}

}  // namespace

bool console_controls_by_bios(int fd, const void* buffer, unsigned long count) {
    if (control.state == 0 && std::memchr(buffer, '\x1b', count) == nullptr) return false;
    if (ansi_present()) return false;
    unsigned info = 0;
    return dos_device_info(fd, &info) == 0 && (info & DOS_DEVICE_CHAR) != 0 &&
           (info & DOS_DEVICE_CONSOLE_OUT) != 0;
}

long write_console_controls(int fd, const void* buffer, unsigned long count) {
    const char* text = static_cast<const char*>(buffer);
    unsigned long run = 0;  // start of the text not yet written
    for (unsigned long i = 0; i < count; ++i) {
        const bool in_control = control.state != 0 || text[i] == '\x1b';
        if (!in_control) continue;
        if (i > run && write_plain(fd, text + run, i - run) < 0) return -1;
        take_control_byte(text[i]);
        run = i + 1;
    }
    if (count > run && write_plain(fd, text + run, count - run) < 0) return -1;
    return static_cast<long>(count);
}
