/*
 * Turns a PROMPT value into the text to show and keeps track of whether PROMPT applies at all.
 * expand_dos_prompt walks the value once, appending plain characters and sending each code to the
 * directory, the clock or the table of fixed texts. Separately, one flag, set and cleared by the
 * two PS1 notices, decides whether dos_prompt_codes looks at PROMPT.
 */
#include "shell/dos_prompt.h"

#include "fs/fs.h"
#include "platform/dos.h"
#include "support/format.h"
#include "support/strings.h"
#include "vars/vars.h"

#ifndef DOSSH_VERSION
// Must be a string literal, since the $V row joins it to the text before it.
#define DOSSH_VERSION "unknown"
#endif

namespace {

bool ps1_is_default = false;

struct prompt_code {
    char code;  // upper case
    const char* text;
};

// The codes that stand for fixed text.
constexpr prompt_code fixed_codes[] = {
    {'G', ">"},
    {'L', "<"},
    {'Q', "="},
    {'B', "|"},
    {'$', "$"},
    {'_', "\n"},
    {'E', "\x1b"},
    {'V', "dossh version " DOSSH_VERSION},
};

// 0 Sunday .. 6 Saturday (Zeller's congruence, Gregorian calendar).
int day_of_week(int year, int month, int day) {
    if (month < 3) {
        month += 12;
        --year;
    }
    int k = year % 100;
    int j = year / 100;
    // Here 0 is Saturday, hence the shift below. Adding 5 * j instead of taking off 2 * j is the
    // same modulo 7 and keeps the sum from going negative. For 1 January 2000, counted as month 13
    // of 1999, the sum is 259, h is 0 and the result 6, Saturday.
    int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;
    return (h + 6) % 7;
}

void append_time_code(std::string& text, char code) {
    static constexpr const char* days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    dos_local_time now;
    dos_localtime(dos_time_now(), &now);
    char field[32];
    if (code == 'D') {
        shell_snprintf(field,
                       sizeof field,
                       "%s %02d-%02d-%04d",
                       days[day_of_week(now.year, now.month, now.day)],
                       now.month,
                       now.day,
                       now.year);
    } else {
        // The clock gives whole seconds: the hundredths DOS shows stay 0.
        shell_snprintf(field, sizeof field, "%2d:%02d:%02d.00", now.hour, now.minute, now.second);
    }
    text += field;
}

void append_directory(std::string& text, bool whole) {
    char path[DOS_PATH_MAX];
    if (current_dir(path) != nullptr) {
        if (whole) {
            text += path;
        } else {
            text += path[0];
        }
        return;
    }
    // Without a readable directory the prompt still names the drive: "C:" for $P, "C" for $N.
    text += static_cast<char>('A' + dos_current_drive());
    if (whole) text += ':';
}

}  // namespace

std::string expand_dos_prompt(const char* codes) {
    std::string text;
    for (const char* p = codes; *p != '\0'; ++p) {
        if (*p != '$') {
            text += *p;
            continue;
        }
        // A lone $ at the end shows nothing; leaving here keeps the loop's ++p from stepping past
        // the terminator.
        if (*++p == '\0') break;
        const char code = static_cast<char>(ascii_upper(static_cast<unsigned char>(*p)));
        if (code == 'P' || code == 'N') {
            append_directory(text, code == 'P');
        } else if (code == 'D' || code == 'T') {
            append_time_code(text, code);
        } else if (code == 'H') {
            if (!text.empty()) text.pop_back();
        } else {
            for (const prompt_code& row : fixed_codes) {
                if (row.code == code) text += row.text;
            }
        }
    }
    return text;
}

// Call this after PS1 has been given its default, because setting PS1 reaches ps1_was_set through
// the variable hook and would clear the flag.
void note_default_ps1() { ps1_is_default = true; }

void ps1_was_set() { ps1_is_default = false; }

const char* dos_prompt_codes() {
    if (!ps1_is_default) return nullptr;
    return get_var("PROMPT");
}
