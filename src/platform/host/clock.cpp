// Calendar time and its local form. The host's own conversion reads TZ from
// the environment the shell started with, which the shell never changes.
#include <ctime>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

dos_local_time local_fields(const std::tm& local) {
    dos_local_time out;
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon + 1;
    out.day = local.tm_mday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    return out;
}

// The calendar seconds of a local time; -1 when the host cannot tell them.
std::time_t host_seconds(const dos_local_time& local) {
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

}  // namespace

std::int32_t dos_time_now() { return static_cast<std::int32_t>(std::time(nullptr)); }

int dos_localtime(std::int32_t seconds, dos_local_time* out) {
    std::time_t t = seconds;
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return fail_with(DOS_EINVAL);
    *out = local_fields(local);
    return 0;
}

std::int32_t dos_mktime(const dos_local_time* local) {
    std::time_t t = host_seconds(*local);
    if (t == static_cast<std::time_t>(-1) || t < INT32_MIN || t > INT32_MAX) return -1;
    return static_cast<std::int32_t>(t);
}

void dos_stamp_of(long long seconds, std::uint16_t* date, std::uint16_t* time) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    dos_local_time fields;  // year 0 when the host cannot tell: the first day
    if (localtime_r(&t, &local) != nullptr) fields = local_fields(local);
    dos_pack_stamp(fields, date, time);
}

long long seconds_of_stamp(std::uint16_t date, std::uint16_t time) {
    dos_local_time local = dos_unpack_stamp(date, time);
    if (local.month < 1 || local.month > 12 || local.day < 1 || local.hour > 23 || local.minute > 59 ||
        local.second > 59) {
        return -1;
    }
    std::time_t t = host_seconds(local);
    return t == static_cast<std::time_t>(-1) ? -1 : static_cast<long long>(t);
}
