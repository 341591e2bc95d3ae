// Calendar time and its local form. The host's own conversion reads TZ from
// the environment the shell started with, which the shell never changes.
#include <ctime>

#include "platform/dos.h"
#include "platform/host/host.h"

std::int32_t dos_time_now() { return static_cast<std::int32_t>(std::time(nullptr)); }

int dos_localtime(std::int32_t seconds, dos_local_time* out) {
    std::time_t t = seconds;
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return fail_with(DOS_EINVAL);
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    return 0;
}

std::int32_t dos_mktime(const dos_local_time* local) {
    std::tm fields{};
    fields.tm_year = local->year - 1900;
    fields.tm_mon = local->month - 1;
    fields.tm_mday = local->day;
    fields.tm_hour = local->hour;
    fields.tm_min = local->minute;
    fields.tm_sec = local->second;
    fields.tm_isdst = -1;
    std::time_t t = std::mktime(&fields);
    if (t == static_cast<std::time_t>(-1) || t < INT32_MIN || t > INT32_MAX) return -1;
    return static_cast<std::int32_t>(t);
}

void dos_stamp_of(long long seconds, std::uint16_t* date, std::uint16_t* time) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr || local.tm_year < 80) {
        *date = (1 << 5) | 1;  // 1980-01-01 00:00:00
        *time = 0;
        return;
    }
    if (local.tm_year > 207) {
        *date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
        *time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    *time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

long long seconds_of_stamp(std::uint16_t date, std::uint16_t time) {
    dos_local_time local;
    local.year = 1980 + (date >> 9);
    local.month = (date >> 5) & 0x0F;
    local.day = date & 0x1F;
    local.hour = time >> 11;
    local.minute = (time >> 5) & 0x3F;
    local.second = (time & 0x1F) * 2;
    if (local.month < 1 || local.month > 12 || local.day < 1 || local.hour > 23 || local.minute > 59 ||
        local.second > 59) {
        return -1;
    }
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    std::time_t t = std::mktime(&fields);
    return t == static_cast<std::time_t>(-1) ? -1 : static_cast<long long>(t);
}
