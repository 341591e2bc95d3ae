// The reserved words. A row names the clauses it may follow; the handler runs
// the construct the word opens, and a closing word is found by the clause it
// closes.
#include "exec/compound.h"
#include "parser/parser.h"

constexpr std::uint8_t ELSEWHERE = KEYWORD_ORDINARY_ELSEWHERE;

const keyword_entry keyword_table[KEYWORD_ROWS] = {
    {nullptr, "", 0, {0, 0, 0, 0}},
    {run_if, "if", 0x10, {0, 0, 0, 0}},
    {nullptr, "then", 0x10, {KEYWORD_IF, KEYWORD_ELIF, 0, 0}},
    {nullptr, "elif", 0x10, {KEYWORD_THEN, 0, 0, 0}},
    {nullptr, "else", 0x10, {KEYWORD_THEN, 0, 0, 0}},
    {nullptr, "fi", 0x40, {KEYWORD_THEN, KEYWORD_ELSE, 0, 0}},
    {run_while, "while", 0x10, {0, 0, 0, 0}},
    {run_until, "until", 0x10, {0, 0, 0, 0}},
    {nullptr, "do", 0x10, {KEYWORD_WHILE, KEYWORD_UNTIL, KEYWORD_FOR, KEYWORD_FOR_IN}},
    {nullptr, "done", 0x40, {KEYWORD_DO, 0, 0, 0}},
    {run_for, "for", 0x21, {0, 0, 0, 0}},
    {nullptr, "in", 0x23, {KEYWORD_FOR, ELSEWHERE, 0, 0}},
    {run_case, "case", 0x22, {0, 0, 0, 0}},
    {nullptr, "in", 0x24, {KEYWORD_CASE, 0, 0, 0}},
    {nullptr, ")", 0x10, {KEYWORD_CASE_IN, KEYWORD_BRANCH_END, ELSEWHERE, 0}},
    {nullptr, ";;", 0x05, {KEYWORD_BRANCH, 0, 0, 0}},
    {nullptr, "esac", 0x40, {KEYWORD_BRANCH_END, KEYWORD_BRANCH, 0, 0}},
    {nullptr, "(", 0x07, {0, 0, 0, 0}},
    {nullptr, ")", 0x08, {KEYWORD_FUNCTION_OPEN, 0, 0, 0}},
    {run_brace, "{", 0x16, {0, 0, 0, 0}},
    {nullptr, "}", 0x40, {KEYWORD_BRACE, 0, 0, 0}},
};
