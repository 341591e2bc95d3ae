// The interrupts the shell takes over, its signals, exit and the clock.
//
// INT 23h (console break) becomes signal 2 while the shell itself runs; while
// a program runs it ends that program, as DOS would. DOS sees a break only
// inside its own calls, so the shell also polls (dos_poll_break) where it
// loops: a Ctrl-C among the typed-ahead keys, or a Ctrl-Break that INT 1Bh
// noted, is signal 2 there. INT 00h (divide fault)
// becomes signal 8 in the shell and goes on to DOS's own handler in a
// program. INT 24h (critical error) answers "fail" for the shell's own
// calls, so that a failing disk makes the call fail with its reason and never
// asks "Abort, Retry, Fail?"; a program's go on to the handler that was there
// before. The vectors are put back on every way out.
#include <cstdint>

#include "platform/dos.h"
#include "platform/dos/backend.h"

extern "C" {
extern void (*rt_exit_function)(int);
void rt_int23();
void rt_int24();
void rt_int00();
void rt_int1b();
int rt_console_break();
void rt_divide_fault();
volatile std::uint8_t rt_abandon_call;
}

// The stubs run with the interrupted program's registers; they find the
// shell's data segment in CS, and call C++ only when the stack is the
// shell's own (SS = the data segment).
asm(R"(
    .section .text.rt_interrupts,"ax",@progbits
    .code16
    .globl rt_int23
rt_int23:
    pushw %ds
    pushw %ax
    movw %ss, %ax
    cmpw %cs:rt_data_segment, %ax
    jne 1f
    movw %ax, %ds
    pushal
    pushw %es
    movw %ax, %es
    cld
    calll rt_console_break
    popw %es
    popal
    cmpb $0, rt_abandon_call
    je 2f
    # The interrupted read or write is abandoned: DOS restarts the function
    # in AH, so it gets a harmless one (get version).
    movb $0, rt_abandon_call
    movw $0x3000, (%esp)
2:  popw %ax
    popw %ds
    iretw
1:  popw %ax
    popw %ds
    stc
    lretw

    .globl rt_int24
rt_int24:
    # A program's own critical errors are DOS's to answer.
    cmpb $0, %cs:rt_program_running
    je 6f
    ljmpw *%cs:rt_old_int24
6:  movw %di, %cs:rt_critical_code
    movb $1, %cs:rt_critical_code+1
    testb $0x08, %ah
    jz 3f
    movb $3, %al
    iretw
3:  testb $0x20, %ah
    jz 4f
    xorb %al, %al
    iretw
4:  movb $3, %al
    iretw

    # Ctrl-Break, from the BIOS keyboard handler: noted for the next poll
    # while the shell runs; a program's goes on to DOS.
    .globl rt_int1b
rt_int1b:
    cmpb $0, %cs:rt_program_running
    je 7f
    ljmpw *%cs:rt_old_int1b
7:  movb $1, %cs:rt_break_typed
    iretw

    .globl rt_int00
rt_int00:
    pushw %ax
    movw %ss, %ax
    cmpw %cs:rt_data_segment, %ax
    jne 5f
    popw %ax
    movw %ss, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    calll rt_divide_fault
5:  popw %ax
    ljmpw *%cs:rt_old_int00

    .globl rt_old_int00
rt_old_int00:
    .word 0, 0
    .globl rt_old_int24
rt_old_int24:
    .word 0, 0
    .globl rt_critical_code
rt_critical_code:
    .word 0
    .globl rt_old_int1b
rt_old_int1b:
    .word 0, 0
    .globl rt_program_running
rt_program_running:
    .byte 0
    .globl rt_break_typed
rt_break_typed:
    .byte 0
    .code16gcc
    .text
)");

// The stubs' variables live in the code segment (CS is all they know).
bool take_critical_error(unsigned* code) {
    std::uint16_t word;
    asm volatile("movw %%cs:rt_critical_code, %0\n\tmovw $0, %%cs:rt_critical_code"
                 : "=r"(word)
                 :
                 : "memory");
    *code = word & 0xFF;
    return (word & 0xFF00) != 0;
}

namespace {

struct vector_record {
    std::uint8_t number;
    void (*stub)();
    std::uint16_t offset = 0, segment = 0;
};

vector_record vectors[] = {{0x23, rt_int23}, {0x24, rt_int24}, {0x00, rt_int00}, {0x1B, rt_int1b}};

void get_vector(vector_record& v) {
    std::uint32_t bx = 0;
    std::uint16_t es = 0;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopw %%es"
                 : "+b"(bx), "=r"(es)
                 : "a"(0x3500u | v.number)
                 : "memory", "cc");
    v.offset = static_cast<std::uint16_t>(bx);
    v.segment = es;
}

void set_vector(std::uint8_t number, std::uint16_t segment, std::uint16_t offset) {
    asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(0x2500u | number),
                   "r"(static_cast<std::uint32_t>(segment)),
                   "d"(static_cast<std::uint32_t>(offset))
                 : "memory", "cc");
}

void set_vector_of(const vector_record& v, bool shells) {
    set_vector(v.number,
               shells ? rt_seg_para[0] : v.segment,
               shells ? static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(v.stub)) : v.offset);
}

void restore_vectors() {
    for (vector_record& v : vectors) {
        if (v.segment != 0 || v.offset != 0) set_vector(v.number, v.segment, v.offset);
    }
}

constexpr int handler_numbers[] = {DOS_SIGINT, DOS_SIGABRT, DOS_SIGFPE, DOS_SIGALRM};

void default_marker(int) {}
void ignore_marker(int) {}
void error_marker(int) {}

dos_signal_handler handlers[4] = {default_marker, default_marker, default_marker, default_marker};
bool break_goes_to_program;

int row_of(int signal) {
    for (int i = 0; i < 4; ++i) {
        if (handler_numbers[i] == signal) return i;
    }
    return -1;
}

constexpr int exit_slots = 8;
void (*exit_handlers[exit_slots])();
int exit_count;

void run_exit_handlers() {
    while (exit_count > 0) exit_handlers[--exit_count]();
}

[[noreturn]] void default_action(int signal) {
    if (signal == DOS_SIGFPE) {
        static const char text[] = "Floating exception\r\n";
        dos_write(2, text, sizeof text - 1);
    }
    // The temporary files go on this way out too.
    run_exit_handlers();
    stream_flush_all();
    rt_terminate(signal == DOS_SIGABRT ? 3 : 1);
}

void deliver(int signal) {
    int row = row_of(signal);
    dos_signal_handler handler = handlers[row];
    handlers[row] = default_marker;
    if (handler == default_marker) default_action(signal);
    if (handler != ignore_marker) handler(signal);
}

struct interrupt_setup {
    interrupt_setup() {
        for (vector_record& v : vectors) get_vector(v);
        asm volatile("movw %w0, %%cs:rt_old_int00\n\tmovw %w1, %%cs:rt_old_int00+2"
                     :
                     : "r"(static_cast<std::uint32_t>(vectors[2].offset)),
                       "r"(static_cast<std::uint32_t>(vectors[2].segment))
                     : "memory");
        asm volatile("movw %w0, %%cs:rt_old_int24\n\tmovw %w1, %%cs:rt_old_int24+2"
                     :
                     : "r"(static_cast<std::uint32_t>(vectors[1].offset)),
                       "r"(static_cast<std::uint32_t>(vectors[1].segment))
                     : "memory");
        asm volatile("movw %w0, %%cs:rt_old_int1b\n\tmovw %w1, %%cs:rt_old_int1b+2"
                     :
                     : "r"(static_cast<std::uint32_t>(vectors[3].offset)),
                       "r"(static_cast<std::uint32_t>(vectors[3].segment))
                     : "memory");
        rt_exit_hook = restore_vectors;
        rt_exit_function = dos_exit;
        for (vector_record& v : vectors) set_vector_of(v, true);
    }
};
interrupt_setup setup;

}  // namespace

bool take_break_typed() {
    std::uint32_t typed = 0;
    asm volatile("movzbl %%cs:rt_break_typed, %0\n\tmovb $0, %%cs:rt_break_typed" : "=r"(typed) : : "memory");
    return typed != 0;
}

void break_vector_to_shell(bool shells) { set_vector_of(vectors[3], shells); }

const dos_signal_handler DOS_SIG_DFL = default_marker;
const dos_signal_handler DOS_SIG_IGN = ignore_marker;
const dos_signal_handler DOS_SIG_ERR = error_marker;

extern "C" int rt_console_break() {
    if (break_goes_to_program) return 0;
    if (io_in_progress) {
        io_interrupted = true;
        rt_abandon_call = 1;
    }
    deliver(DOS_SIGINT);
    return 0;
}

extern "C" void rt_divide_fault() {
    // The faulting instruction cannot be resumed: after the handler the
    // shell ends as the default action would.
    deliver(DOS_SIGFPE);
    default_action(DOS_SIGFPE);
}

namespace {

// The BIOS keyboard buffer: head and tail offsets at 0040:001Ah and 001Ch,
// its bounds at 0040:0080h and 0082h (001Eh to 003Eh on the oldest BIOSes).
constexpr std::uint16_t bios_data = 0x40;

void set_keyboard_head(std::uint16_t head) {
    // One store: the keyboard interrupt may come between two.
    asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:0x1A"
                 :
                 : "r"(static_cast<std::uint32_t>(bios_data)), "r"(static_cast<std::uint32_t>(head))
                 : "memory");
}

// A Ctrl-C (character 3) or the empty word Ctrl-Break leaves among the keys
// typed ahead: taken out with the keys before it, as a break drops what
// was typed ahead of it. Several are one break.
bool take_break_key() {
    const std::uint16_t head = far_peek16(bios_data, 0x1A);
    const std::uint16_t tail = far_peek16(bios_data, 0x1C);
    if (head == tail) return false;
    std::uint16_t start = far_peek16(bios_data, 0x80);
    std::uint16_t end = far_peek16(bios_data, 0x82);
    if (start == 0 || end <= start) {
        start = 0x1E;
        end = 0x3E;
    }
    std::uint16_t at = head;
    std::uint16_t after_break = head;
    for (int keys = 0; at != tail && keys < 128; ++keys) {
        const std::uint16_t key = far_peek16(bios_data, at);
        at = static_cast<std::uint16_t>(at + 2 >= end ? start : at + 2);
        if ((key & 0xFF) == 3 || key == 0) after_break = at;
    }
    if (after_break == head) return false;
    set_keyboard_head(after_break);
    return true;
}

}  // namespace

void dos_poll_break() {
    if (break_goes_to_program) return;
    const bool from_bios = take_break_typed();
    if (take_break_key() || from_bios) deliver(DOS_SIGINT);
}

dos_signal_handler dos_signal(int signal, dos_signal_handler handler) {
    int row = row_of(signal);
    if (row < 0 || handler == DOS_SIG_ERR) {
        dos_errno = DOS_EINVAL;
        return DOS_SIG_ERR;
    }
    dos_signal_handler previous = handlers[row];
    handlers[row] = handler;
    return previous;
}

int dos_raise(int signal) {
    if (row_of(signal) < 0) return fail_with(DOS_EINVAL);
    deliver(signal);
    return 0;
}

// Called around every program the shell runs: the program's breaks and
// critical errors go to DOS.
void dos_ignore_console_break(bool ignore) {
    break_goes_to_program = ignore;
    const std::uint32_t running = ignore ? 1 : 0;
    asm volatile("movb %b0, %%cs:rt_program_running" : : "q"(running) : "memory");
}

int dos_process_id() { return rt_psp & 0x7FFF; }

namespace {

// Test-only: what dos_exit calls instead of ending the program.
void (*exit_hook)(int status) = nullptr;

}  // namespace

int dos_at_exit(void (*handler)()) {
    if (exit_count == exit_slots) return -1;
    exit_handlers[exit_count++] = handler;
    return 0;
}

void dos_set_exit_hook(void (*hook)(int status)) { exit_hook = hook; }

void dos_exit(int status) {
    if (exit_hook != nullptr) exit_hook(status);
    run_exit_handlers();
    stream_flush_all();
    rt_terminate(status & 0xFF);
}

// ---------------------------------------------------------------- time
//
// The DOS clock runs in local time. Calendar seconds are counted from 1970
// in universal time, with the offset TZ gives (e.g. "EST5EDT": five hours
// west; daylight saving is not applied).

namespace {

constexpr int days_before_month[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int32_t days_from_epoch(int year, int month, int day) {
    std::int32_t days = 0;
    for (int y = 1970; y < year; ++y) days += leap(y) ? 366 : 365;
    days += days_before_month[month - 1] + (month > 2 && leap(year) ? 1 : 0);
    return days + day - 1;
}

std::int32_t zone_offset() {
    const char* tz = rt_getenv("TZ");
    if (tz == nullptr) return 0;
    while ((*tz >= 'A' && *tz <= 'Z') || (*tz >= 'a' && *tz <= 'z')) ++tz;
    int sign = 1;
    if (*tz == '-' || *tz == '+') sign = *tz++ == '-' ? -1 : 1;
    std::int32_t hours = 0;
    while (*tz >= '0' && *tz <= '9') hours = hours * 10 + (*tz++ - '0');
    std::int32_t minutes = 0;
    if (*tz == ':') {
        ++tz;
        while (*tz >= '0' && *tz <= '9') minutes = minutes * 10 + (*tz++ - '0');
    }
    return sign * (hours * 3600 + minutes * 60);
}

}  // namespace

std::int32_t dos_mktime(const dos_local_time* local) {
    if (local->year < 1970 || local->year > 2037 || local->month < 1 || local->month > 12 || local->day < 1 ||
        local->day > 31) {
        return -1;
    }
    std::int32_t days = days_from_epoch(local->year, local->month, local->day);
    return days * 86400 + local->hour * 3600 + local->minute * 60 + local->second + zone_offset();
}

int dos_localtime(std::int32_t seconds, dos_local_time* out) {
    std::int32_t t = seconds - zone_offset();
    if (t < 0) t = 0;
    std::int32_t days = t / 86400;
    std::int32_t rest = t % 86400;
    out->hour = static_cast<int>(rest / 3600);
    out->minute = static_cast<int>(rest / 60 % 60);
    out->second = static_cast<int>(rest % 60);
    int year = 1970;
    while (days >= (leap(year) ? 366 : 365)) days -= leap(year++) ? 366 : 365;
    int month = 1;
    while (month < 12) {
        int length =
            days_before_month[month] - days_before_month[month - 1] + (month == 2 && leap(year) ? 1 : 0);
        if (days < length) break;
        days -= length;
        ++month;
    }
    out->year = year;
    out->month = month;
    out->day = static_cast<int>(days) + 1;
    return 0;
}

std::int32_t dos_time_now() {
    dos_regs date;
    dos_regs time;
    date.ax = 0x2A00;
    int21(date);
    time.ax = 0x2C00;
    int21(time);
    dos_local_time local;
    local.year = date.cx;
    local.month = date.dx >> 8;
    local.day = date.dx & 0xFF;
    local.hour = time.cx >> 8;
    local.minute = time.cx & 0xFF;
    local.second = time.dx >> 8;
    return dos_mktime(&local);
}
