#include "exec/kept_text.h"

#include <memory>

#include "core/exit.h"
#include "core/options.h"
#include "core/state.h"
#include "exec/run.h"
#include "parser/parser.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "traps/trap.h"

namespace {

// Four ways of a set hold the trees of texts whose hash falls there. On DOS
// the heap shares the shell's one memory block with its code and data, so
// the build for it keeps a few short texts only.
#ifdef DOSSH_SMALL_MEMORY
constexpr std::size_t KEPT_SETS = 2;
constexpr std::size_t KEPT_TEXT_LIMIT = 80;
#else
constexpr std::size_t KEPT_SETS = 64;
constexpr std::size_t KEPT_TEXT_LIMIT = 512;
#endif
constexpr std::size_t KEPT_WAYS = 4;

struct kept_entry {
    std::uint32_t hash = 0;
    std::uint32_t last_use = 0;
    std::uint16_t running = 0;  // runs of the tree in progress (eval within eval)
    std::string text;
    std::unique_ptr<command_node> tree;
};

kept_entry kept[KEPT_SETS * KEPT_WAYS];
std::uint32_t use_clock = 0;

std::uint32_t text_hash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

bool keepable(const std::string& text) {
    // A here-document's body owns a temporary file once the text is read.
    return text.size() <= KEPT_TEXT_LIMIT && text.find("<<") == std::string::npos && !options.hashahead;
}

void drop(kept_entry& entry) {
    if (entry.tree) free_tree(entry.tree.get());
    entry.tree.reset();
    entry.text.clear();
    entry.text.shrink_to_fit();
}

// The way for a new text: an empty one, else the least recently used one
// that is not running; null when every way is running.
kept_entry* free_way(kept_entry* set) {
    kept_entry* chosen = nullptr;
    for (std::size_t way = 0; way < KEPT_WAYS; ++way) {
        kept_entry& entry = set[way];
        if (!entry.tree) return &entry;
        if (entry.running == 0 && (chosen == nullptr || entry.last_use < chosen->last_use)) chosen = &entry;
    }
    return chosen;
}

}  // namespace

bool run_kept_text(const std::string& text, std::int16_t& status) {
    if (!keepable(text)) return false;
    const std::uint32_t hash = text_hash(text);
    kept_entry* set = &kept[(hash % KEPT_SETS) * KEPT_WAYS];
    kept_entry* entry = nullptr;
    for (std::size_t way = 0; way < KEPT_WAYS && entry == nullptr; ++way) {
        if (set[way].tree && set[way].hash == hash && set[way].text == text) entry = &set[way];
    }

    std::unique_ptr<command_node> fresh;
    if (entry != nullptr) {
        // What a new parse would have done first: pending trap actions run.
        clear_last_syntax_error();
        run_pending_traps();
    } else {
        fresh = new_node(nullptr);
        const command_node* end = parse_line(text.c_str(), fresh.get(), 1);
        if (end == nullptr || end->parse_state != 0) {
            free_tree(fresh.get());
            clear_last_syntax_error();
            return false;
        }
        entry = free_way(set);
        if (entry != nullptr) {
            drop(*entry);
            entry->hash = hash;
            entry->text = text;
            entry->tree = std::move(fresh);
        }
    }

    command_node* tree = entry != nullptr ? entry->tree.get() : fresh.get();
    if (entry != nullptr) {
        entry->last_use = ++use_clock;
        ++entry->running;
    }
    // As a line runs, less the release: the tree stays.
    status = run_tree(tree).status;
    if (options.onecmd) exit_shell(status);
    if (entry != nullptr) --entry->running;
    else free_tree(fresh.get());
    return true;
}

void release_kept_texts() {
    for (kept_entry& entry : kept) {
        if (entry.running == 0) drop(entry);
    }
}
