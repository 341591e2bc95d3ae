#include "core/state.h"

std::int16_t input_fd = -1;
std::int16_t prompting = 0;
std::int16_t exit_status = 0;
std::int16_t errexit_latch = 0;
std::int16_t pending_exit = 0;
std::int16_t safe_point = 0;

std::int16_t syntax_error_code = 0;
std::int16_t last_error_code = 0;

std::int16_t loop_depth = 0;
std::int16_t break_count = 0;
std::int16_t continue_count = 0;
std::int16_t function_depth = 0;
std::int16_t return_depth = 0;
std::int16_t subshell_depth = 0;
std::int16_t special_command = 0;


std::string shell_name;
std::int16_t console_fd = -1;
dos_stream* console_stream = nullptr;
std::int16_t process_number = 0;

string_vector positional_params;
