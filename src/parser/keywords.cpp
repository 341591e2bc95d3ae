// The reserved words. A row names the clauses it may follow, and a closing
// word is found by the clause it closes.
#include "parser/parser.h"

namespace {

// Unlike the four names below, which are combined into a row's flags, this one stands in the list
// of preceding clauses, in one row each of `in` and `)`.
constexpr std::uint8_t ELSEWHERE = KEYWORD_ORDINARY_ELSEWHERE;
constexpr std::uint8_t LIST = KEYWORD_LIST;
constexpr std::uint8_t OPENS = KEYWORD_OPENS;
constexpr std::uint8_t OPERAND = KEYWORD_OPERAND;
constexpr std::uint8_t CLOSES = KEYWORD_CLOSES;

}  // namespace

// Each row holds the word, its flags and up to four clauses it may follow, with 0 in unused
// places. In `if a; then b; elif c; then d; fi`, `then` is allowed by `if` and later by `elif`,
// and `fi` by `then`. The text alone does not pick a row: `in` and `)` have two each, told apart
// by the clause before them.
const keyword_entry keyword_table[KEYWORD_ROWS] = {
    {"", 0, {0, 0, 0, 0}},
    {"if", OPENS | LIST, {0, 0, 0, 0}},
    {"then", LIST, {KEYWORD_IF, KEYWORD_ELIF, 0, 0}},
    {"elif", LIST, {KEYWORD_THEN, 0, 0, 0}},
    {"else", LIST, {KEYWORD_THEN, 0, 0, 0}},
    {"fi", CLOSES, {KEYWORD_THEN, KEYWORD_ELSE, 0, 0}},
    {"while", OPENS | LIST, {0, 0, 0, 0}},
    {"until", OPENS | LIST, {0, 0, 0, 0}},
    {"do", LIST, {KEYWORD_WHILE, KEYWORD_UNTIL, KEYWORD_FOR, KEYWORD_FOR_IN}},
    {"done", CLOSES, {KEYWORD_DO, 0, 0, 0}},
    {"for", OPENS | OPERAND | CLAUSE_FOR, {0, 0, 0, 0}},
    {"in", OPERAND | CLAUSE_FOR_IN, {KEYWORD_FOR, ELSEWHERE, 0, 0}},
    {"case", OPENS | OPERAND | CLAUSE_CASE, {0, 0, 0, 0}},
    {"in", OPERAND | CLAUSE_CASE_IN, {KEYWORD_CASE, 0, 0, 0}},
    {")", LIST, {KEYWORD_CASE_IN, KEYWORD_BRANCH_END, ELSEWHERE, 0}},
    {";;", CLAUSE_BRANCH_END, {KEYWORD_BRANCH, 0, 0, 0}},
    {"esac", CLOSES, {KEYWORD_BRANCH_END, KEYWORD_BRANCH, 0, 0}},
    {"(", CLAUSE_FUNCTION_OPEN, {0, 0, 0, 0}},
    {")", CLAUSE_FUNCTION_BODY, {KEYWORD_FUNCTION_OPEN, 0, 0, 0}},
    {"{", OPENS | LIST | CLAUSE_BRACE, {0, 0, 0, 0}},
    {"}", CLOSES, {KEYWORD_BRACE, 0, 0, 0}},
};
