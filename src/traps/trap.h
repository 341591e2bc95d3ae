// Traps and signals. The platform delivers the console break as signal 2 and
// the divide fault as 8; 6 and 11 exist only in the numbering. The shell's
// handlers are in force only inside trap sections; outside them the handlers
// found at start-up are.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos.h"

struct trap_entry {
    std::int16_t signal;         // -1 ends the table
    dos_signal_handler handler;  // calls signal_handler with the number
    const char* name;
    const char* message;  // written when the signal ends the shell
    std::uint8_t flags;
};

constexpr std::uint8_t TRAP_KIND_MASK = 0x07;
constexpr std::uint8_t TRAP_KIND_FATAL = 2;    // an untrapped arrival ends the shell
constexpr std::uint8_t TRAP_KIND_DEFAULT = 3;  // a trap installs the platform default
constexpr std::uint8_t TRAP_KIND_TRAPPED = 4;  // in trap_state only
constexpr std::uint8_t TRAP_ALWAYS_NOT_FATAL = 0x08;
constexpr std::uint8_t TRAP_UNTRAPPABLE = 0x10;
constexpr std::uint8_t TRAP_ALWAYS = 0x40;
constexpr std::uint16_t TRAP_PENDING = 0x20;

constexpr int TRAP_SIGNALS = 16;

// The trap layer's state: per signal its kind and pending bit, its action
// (entry 0 is the exit trap; an empty action traps the signal but runs
// nothing) and the handler found at start-up (DOS_SIG_ERR for a number the
// platform rejected).
struct trap_globals {
    std::uint16_t state[TRAP_SIGNALS] = {};
    std::array<std::unique_ptr<std::string>, TRAP_SIGNALS> action;
    dos_signal_handler inherited[TRAP_SIGNALS] = {};
    std::int16_t section_depth = 0;
    // Set with any pending bit, so that the checks before and after every
    // command list cost one test.
    volatile std::int16_t pending = 0;
};
extern trap_globals traps;

// Start-up: clears every trap, records the inherited handlers and gives each
// row of trap_table its initial state.
void record_inherited_handlers();

const trap_entry* find_trap_row(int signal);
void enter_trap_section();
void leave_trap_section(bool all);
// The shell's handlers in force for the scope (sections nest).
class trap_section {
public:
    trap_section() { enter_trap_section(); }
    ~trap_section() { leave_trap_section(false); }
    trap_section(const trap_section&) = delete;
    trap_section& operator=(const trap_section&) = delete;
};
void signal_handler(int signal);
// A program that the console break ended: the shell takes the break as its
// own, so the loops and lists around the program stop as they would for a
// Ctrl-C at the shell (a trap on 2 runs too).
void take_program_break();
void run_pending_traps();
// A read interrupted by a signal: a fatal signal ends the shell here, and
// while the shell waits for input (safe_point 1) trap actions run at once.
void run_traps_at_interrupted_read();
// Runs an action's text; installed at start-up (the trap layer is below the
// executor). Empty at load: an action then does nothing.
extern int (*trap_action_runner)(const char* text);
// The exit trap's action, taken out of the table so that an exit inside it
// ends at once; null when none is set.
std::unique_ptr<std::string> take_exit_trap();
// `operands` are the words after `trap`.
std::int16_t set_traps(std::int16_t count, const std::string* operands);
void list_traps();

// Ends with the row of signal -1.
inline constexpr trap_entry trap_table[] = {
    {2, signal_handler, "INT", "", 0x4a},
    {6, signal_handler, "IOT", "IOT trap", 0x02},
    {8, signal_handler, "FPE", "Floating exception", 0x02},
    {11, signal_handler, "ALRM", "Alarm call", 0x42},
    {-1, nullptr, nullptr, nullptr, 0},
};
