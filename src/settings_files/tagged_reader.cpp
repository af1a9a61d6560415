/*
 * Decodes pickle's line-based text form into a Value. Input is read opcode by opcode onto a stack,
 * with marks, a memo and tables of texts and containers beside it; the stop code then builds the
 * finished tree from the item on top. Map keys are the exception: they are built as soon as their
 * entry is stored, because finding duplicates needs their hash. Each step returns false after
 * recording a reason, and that false travels up to read(), which returns nothing. A reader serves
 * one input, since its position, tables and budget are never reset.
 */
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "common/format.h"
#include "settings_files/mixed_hash.h"
#include "settings_files/tagged_form.h"
#include "settings_files/tagged_text_escapes.h"

namespace settings_files {

namespace {

// Memo recall and DUP can make a small input stand for a huge tree. Counting one unit per
// value and per byte of text, a tree past this budget (or eight times the input, when
// larger) is refused rather than expanded; a tree without recall always fits. Every copy
// is paid for before it is made, so neither time nor memory can run past the budget.
constexpr std::size_t min_build_budget = 1'000'000;

// While the input is read, a text or a container stands on the stack, in the memo and in
// its containers only as its place in the reader's tables: DUP, PUT and GET copy a number,
// never the text, and the values are made once, at the stop code.
struct TextRef {
    // Index into texts_, which only grows, so it stays good for the reader's whole life.
    std::size_t index;
};
// A separate type from TextRef, so the variant can tell the two tables apart. Copies of one
// ContainerRef share one container: what is added through one is seen through the others.
struct ContainerRef {
    std::size_t index;
};
using Item = std::variant<std::monostate, bool, std::int64_t, double, TextRef, ContainerRef>;

// Fixed when the container is made; container_of relies on it to refuse an append to a tuple or an
// entry set on a list.
enum class ContainerKind { list, tuple, map };

// The key is already a finished Value, while the value is still an Item, because a list or map it
// refers to may go on changing until the stop code.
struct ReadEntry {
    Value key;
    std::size_t key_cost;  // what making the key took from the budget; each copy costs it again
    Item value;
};

// Entries stand in the order their keys first came. The index leads from a key's hash to positions
// in that vector, and is a multimap because different keys may share a hash.
struct MapEntries {
    std::vector<ReadEntry> entries;
    std::unordered_multimap<std::size_t, std::size_t> positions_by_hash;
};

// The pointer to the map entries is set exactly when kind is map, so code that has checked the
// kind may dereference it.
struct Container {
    ContainerKind kind;
    std::vector<Item> items;          // a list's or a tuple's
    std::unique_ptr<MapEntries> map;  // a map's
};

// from_chars takes a leading "-" but no "+", so the plus is removed by hand; the check after it
// keeps "+-5" from being read as -5. On false, number may still have been written: "12x" leaves 12
// in it.
bool parse_decimal(std::string_view text, std::int64_t& number) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return false;
        }
    }
    // The end pointer must reach the end of the text, which refuses trailing characters, and a
    // number outside 64 bits comes back as an error code: 9223372036854775808 is one too many.
    const std::from_chars_result parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && parsed.ec == std::errc{} && parsed.ptr == text.data() + text.size();
}

// Same plus handling as parse_decimal. Exponents, "inf" and "nan" pass as from_chars reads them,
// while a number too large for a double, such as 1e999, is refused rather than turned into
// infinity.
bool parse_real(std::string_view text, double& number) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return false;
        }
    }
    if (text.empty() || text.find('(') != std::string_view::npos) {
        return false;  // "nan(...)" is the C library's form, not the serialiser's
    }
    const std::from_chars_result parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    return parsed.ec == std::errc{} && parsed.ptr == text.data() + text.size();
}

// Most option values are plain texts that fail at their first byte, so a failure is a
// returned false with its reason kept, not an exception: only decode_tagged_bytes, which
// must say why, turns it into one.
class TaggedReader {
public:
    // An input of 100,000 bytes gets the minimum of 1,000,000 units, as eight times its size is
    // only 800,000; one of 200,000 bytes gets 1,600,000. The bytes are only viewed, so they must
    // outlive the reader.
    explicit TaggedReader(std::string_view bytes)
        : bytes_(bytes), build_budget_(std::max(min_build_budget, bytes.size() * 8)) {}

    // Returns nothing on failure, with the reason left for failure(). Reading ends at the first
    // stop code, and bytes after it are not looked at.
    std::optional<Value> read() {
        // A lone number or truth value ("I5\n.", "F0.25\n.") is most of what is tagged in a
        // settings file: its line is read where it stands, with no stack to fill.
        if (bytes_.size() >= 3 && (bytes_[0] == 'I' || bytes_[0] == 'L' || bytes_[0] == 'F')) {
            // For "I5\n." the line ends at index 2, the stop code is at 3 and the argument is "5".
            // If something other than a stop code follows, nothing has been consumed and the loop
            // below starts again from position 0.
            const std::size_t line_end = bytes_.find('\n', 1);
            if (line_end != std::string_view::npos && line_end + 1 < bytes_.size() && bytes_[line_end + 1] == '.') {
                Item item;
                Value result;
                if (!number_item(bytes_[0], bytes_.substr(1, line_end - 1), item) || !build(item, 0, result)) {
                    return std::nullopt;
                }
                return result;
            }
        }
        while (position_ < bytes_.size()) {
            const char opcode = bytes_[position_++];
            if (opcode == '.') {
                Item item;
                Value result;
                // Only the top item is built; others left below it are ignored. If a mark is still
                // open with nothing above it, pop fails.
                if (!pop(item) || !build(item, 0, result)) {
                    return std::nullopt;
                }
                return result;
            }
            if (!step(opcode)) {
                return std::nullopt;
            }
        }
        // Reached when the input, even an empty one, runs out before a stop code.
        fail("pickle data was truncated");
        return std::nullopt;
    }

    // Has a meaning only after read() has returned nothing. The opcode message is formatted here
    // rather than at the failure, so callers that only want to know whether decoding worked don't
    // pay for it.
    std::string failure() const {
        if (bad_opcode_) {
            return common::format_printf("unsupported opcode 0x%02x", static_cast<unsigned>(*bad_opcode_));
        }
        return reason_;
    }

private:
    // Returns false so that a caller can record the reason and leave in one statement. Only the
    // pointer is kept, so the text must outlive the reader, as a string literal does.
    bool fail(const char* reason) {
        reason_ = reason;
        return false;
    }

    bool step(char opcode) {
        switch (opcode) {
            case '(':
                // A mark is the stack's height at this moment, not an item on the stack.
                marks_.push_back(stack_.size());
                return true;
            case '0':
                // With nothing above the newest mark, the mark itself is what gets popped; only
                // when there is neither is it an underflow.
                if (stack_.size() > fence()) {
                    stack_.pop_back();
                } else if (!marks_.empty()) {
                    marks_.pop_back();
                } else {
                    return fail("unpickling stack underflow");
                }
                return true;
            case '1': {
                // The items leave the stack, but their texts and containers stay in the tables,
                // because the memo may still refer to them.
                std::vector<Item> dropped;
                return pop_to_mark(dropped);
            }
            case '2':
                return duplicate();
            case 'N':
                // An empty Item holds monostate, which build turns into the null Value.
                stack_.emplace_back();
                return true;
            case 'I':
            case 'L':
            case 'F':
                return read_number(opcode);
            case 'V':
                return read_text(unescape_unicode_line, "invalid \\u escape in a text");
            case 'S':
                return read_text(unescape_quoted_string, "the STRING opcode argument must be a quoted ASCII string");
            case 'l':
                return read_sequence(ContainerKind::list);
            case 't':
                return read_sequence(ContainerKind::tuple);
            case 'd':
                return read_dict();
            case 'a':
                return append();
            case 's':
                return set_item();
            case 'p':
                return memoise();
            case 'g':
                return recall();
            default:
                // Kept as an unsigned byte, so that one from 0x80 up is not printed as a
                // sign-extended number where char is signed.
                bad_opcode_ = static_cast<std::uint8_t>(opcode);
                return fail("unsupported opcode");
        }
    }

    // Gives a view of the line without its newline and moves past both. A last line with no
    // newline counts as truncated input.
    bool read_line(std::string_view& line) {
        const std::size_t end = bytes_.find('\n', position_);
        if (end == std::string_view::npos) {
            return fail("pickle data was truncated");
        }
        line = bytes_.substr(position_, end - position_);
        position_ = end + 1;
        return true;
    }

    // The height below which items are out of reach until the newest mark is used up. With three
    // items under a mark the fence is 3, and a pop needs a height of at least 4. The stack never
    // sinks below it, so the heights in marks_ never decrease.
    std::size_t fence() const { return marks_.empty() ? 0 : marks_.back(); }

    bool has_top() { return stack_.size() > fence() || fail("unpickling stack underflow"); }

    bool pop(Item& item) {
        if (!has_top()) {
            return false;
        }
        item = stack_.back();
        stack_.pop_back();
        return true;
    }

    // For a container this copies the reference, so both stack places name the same list or map.
    bool duplicate() {
        if (!has_top()) {
            return false;
        }
        const Item top = stack_.back();
        stack_.push_back(top);
        return true;
    }

    // Hands over everything above the newest mark, oldest first, and removes the mark as well. No
    // items above the mark is a valid case and gives an empty container.
    bool pop_to_mark(std::vector<Item>& items) {
        if (marks_.empty()) {
            return fail("could not find MARK");
        }
        const std::size_t mark = marks_.back();
        marks_.pop_back();
        items.assign(stack_.begin() + static_cast<std::ptrdiff_t>(mark), stack_.end());
        stack_.resize(mark);
        return true;
    }

    // Adds a container to the table, pushes a reference to it and returns its index. The table may
    // move its elements when it grows, so hold the index, not a pointer, across a call to this.
    std::size_t push_container(ContainerKind kind, std::vector<Item> items) {
        containers_.push_back(Container{kind, std::move(items), nullptr});
        if (kind == ContainerKind::map) {
            containers_.back().map = std::make_unique<MapEntries>();
        }
        stack_.emplace_back(ContainerRef{containers_.size() - 1});
        return containers_.size() - 1;
    }

    // What the line after an I (int or truth value), L (long) or F (float) stands for.
    bool number_item(char opcode, std::string_view argument, Item& item) {
        std::int64_t integer = 0;
        double real = 0;
        switch (opcode) {
            case 'I':
                // Truth values are told from integers by their two digits alone, so this test must
                // come first: parse_decimal would read "01" as the integer 1.
                if (argument == "01" || argument == "00") {
                    item = argument == "01";
                } else if (parse_decimal(argument, integer)) {
                    item = integer;
                } else {
                    return fail("invalid literal for int()");
                }
                return true;
            case 'L':
                // The closing L is optional and only one is removed: "5L" and "5" both give 5,
                // while "5LL" fails.
                if (!argument.empty() && argument.back() == 'L') {
                    argument.remove_suffix(1);
                }
                if (!parse_decimal(argument, integer)) {
                    return fail("invalid or out-of-range literal for a long");
                }
                item = integer;
                return true;
            // Callers pass only I, L or F, so this is the F case.
            default:
                if (!parse_real(argument, real)) {
                    return fail("could not convert string to float");
                }
                item = real;
                return true;
        }
    }

    bool read_number(char opcode) {
        std::string_view argument;
        Item item;
        if (!read_line(argument) || !number_item(opcode, argument, item)) {
            return false;
        }
        stack_.push_back(item);
        return true;
    }

    // Shared by the V and S opcodes, which differ only in the unescape function and the reason
    // given when it returns nothing.
    bool read_text(std::optional<std::string> (*unescape)(std::string_view), const char* reason) {
        std::string_view argument;
        if (!read_line(argument)) {
            return false;
        }
        std::optional<std::string> text = unescape(argument);
        if (!text) {
            return fail(reason);
        }
        texts_.push_back(std::move(*text));
        stack_.emplace_back(TextRef{texts_.size() - 1});
        return true;
    }

    bool read_sequence(ContainerKind kind) {
        std::vector<Item> items;
        if (!pop_to_mark(items)) {
            return false;
        }
        push_container(kind, std::move(items));
        return true;
    }

    // Items above the mark alternate key and value, so four of them make the pairs (0, 1) and (2,
    // 3). The map is on the stack before its entries are checked, which does no harm because a
    // refused entry ends the whole read.
    bool read_dict() {
        std::vector<Item> items;
        if (!pop_to_mark(items)) {
            return false;
        }
        // Without this check the loop would read one item past the end for the last key.
        if (items.size() % 2 != 0) {
            return fail("odd number of items for DICT");
        }
        const std::size_t map = push_container(ContainerKind::map, {});
        for (std::size_t i = 0; i < items.size(); i += 2) {
            if (!store_entry(map, items[i], items[i + 1])) {
                return false;
            }
        }
        return true;
    }

    // Null when the item is no container or one of another kind. The pointer is good only until
    // the next push_container.
    Container* container_of(const Item& item, ContainerKind kind) {
        const ContainerRef* ref = std::get_if<ContainerRef>(&item);
        if (ref == nullptr || containers_[ref->index].kind != kind) {
            return nullptr;
        }
        return &containers_[ref->index];
    }

    bool append() {
        // Both the list and the new item must stand above the newest mark. Only the item is
        // popped; the list stays on top for the next append.
        if (stack_.size() < fence() + 2) {
            return fail("unpickling stack underflow");
        }
        const Item item = stack_.back();
        stack_.pop_back();
        Container* list = container_of(stack_.back(), ContainerKind::list);
        if (list == nullptr) {
            return fail("APPEND needs a list");
        }
        list->items.push_back(item);
        return true;
    }

    bool set_item() {
        if (stack_.size() < fence() + 3) {
            return fail("unpickling stack underflow");
        }
        // Value and key are copied out before the stack shrinks and destroys them; the map is then
        // on top, and stays there for the next entry.
        const Item value = stack_.back();
        const Item key = stack_[stack_.size() - 2];
        stack_.resize(stack_.size() - 2);
        if (container_of(stack_.back(), ContainerKind::map) == nullptr) {
            return fail("SETITEM needs a dict");
        }
        return store_entry(std::get<ContainerRef>(stack_.back()).index, key, value);
    }

    // A repeated key replaces the value but keeps the first key and its place: a=1, b=2, a=3
    // leaves a=3, b=2.
    bool store_entry(std::size_t map, const Item& key_item, const Item& value) {
        Value key;
        std::size_t key_cost = 0;
        if (!key_value(key_item, key, key_cost)) {
            return false;
        }
        const std::size_t key_hash = key.hash();
        MapEntries& entries = *containers_[map].map;
        // An equal hash only makes an entry a candidate; the key comparison decides.
        const auto [first, last] = entries.positions_by_hash.equal_range(key_hash);
        for (auto it = first; it != last; ++it) {
            if (entries.entries[it->second].key == key) {
                entries.entries[it->second].value = value;
                return true;
            }
        }
        entries.entries.push_back(ReadEntry{std::move(key), key_cost, value});
        // Entries are never removed or reordered, so a stored position stays right.
        entries.positions_by_hash.emplace(key_hash, entries.entries.size() - 1);
        return true;
    }

    // Keys are frozen at once: a key must have a hash, so it holds no list or map that
    // could still change.
    bool key_value(const Item& item, Value& key, std::size_t& cost) {
        // Lists and maps are refused before anything is built. A tuple may hold one further in, so
        // it is built first and then judged by unhashable_reason.
        if (const ContainerRef* ref = std::get_if<ContainerRef>(&item)) {
            switch (containers_[ref->index].kind) {
                case ContainerKind::list:
                    return fail("unhashable type: 'list'");
                case ContainerKind::map:
                    return fail("unhashable type: 'dict'");
                case ContainerKind::tuple:
                    break;
            }
        }
        // The cost is what the budget lost while building: a tuple of "ab" and "c" takes 1 for
        // itself, 3 for the first text and 2 for the second, 6 in all.
        const std::size_t budget_before = build_budget_;
        if (!build(item, 0, key)) {
            return false;
        }
        cost = budget_before - build_budget_;
        if (const char* reason = key.unhashable_reason()) {
            return fail(reason);
        }
        return true;
    }

    bool read_memo_index(std::uint32_t& index) {
        std::string_view argument;
        if (!read_line(argument)) {
            return false;
        }
        // An unsigned from_chars accepts no sign, so "-1" and "+1" are refused, as is an index
        // above 32 bits.
        const std::from_chars_result parsed =
            std::from_chars(argument.data(), argument.data() + argument.size(), index);
        if (argument.empty() || parsed.ec != std::errc{} || parsed.ptr != argument.data() + argument.size()) {
            return fail("invalid memo index");
        }
        return true;
    }

    // The item stays on the stack, and an index used again takes the newer item. As the memo holds
    // a reference, a list stored while empty is recalled with whatever was appended since.
    bool memoise() {
        std::uint32_t index = 0;
        if (!has_top() || !read_memo_index(index)) {
            return false;
        }
        memo_[index] = stack_.back();
        return true;
    }

    bool recall() {
        std::uint32_t index = 0;
        if (!read_memo_index(index)) {
            return false;
        }
        const auto found = memo_.find(index);
        if (found == memo_.end()) {
            return fail("memo key not found");
        }
        stack_.push_back(found->second);
        return true;
    }

    bool spend_budget(std::size_t units) {
        // Compared before subtracting, because the unsigned budget would otherwise wrap round to a
        // huge number.
        if (units > build_budget_) {
            return fail("the value is too large");
        }
        build_budget_ -= units;
        return true;
    }

    // Turns an item into a Value, recursing through containers; depth is the number of containers
    // around it. One unit is paid for the value itself and one per byte of a text, so "abc" costs
    // 4.
    bool build(const Item& item, int depth, Value& out) {
        if (!spend_budget(1)) {
            return false;
        }
        if (const TextRef* text = std::get_if<TextRef>(&item)) {
            if (!spend_budget(texts_[text->index].size())) {
                return false;
            }
            out = Value(std::string_view(texts_[text->index]));
            return true;
        }
        if (const ContainerRef* container = std::get_if<ContainerRef>(&item)) {
            return build_container(container->index, depth, out);
        }
        if (const bool* flag = std::get_if<bool>(&item)) {
            out = Value(*flag);
        } else if (const std::int64_t* integer = std::get_if<std::int64_t>(&item)) {
            out = Value(*integer);
        } else if (const double* real = std::get_if<double>(&item)) {
            out = Value(*real);
        } else {
            out = Value();
        }
        return true;
    }

    bool build_container(std::size_t index, int depth, Value& out) {
        // The outermost container stands at depth 0, so max_tagged_depth nested ones pass and the
        // next is refused. This also bounds the recursion.
        if (depth >= max_tagged_depth) {
            return fail("containers nest too deep");
        }
        // Grown on demand, because keys are built during reading, when more containers may still
        // be added.
        if (in_progress_.size() < containers_.size()) {
            in_progress_.resize(containers_.size(), false);
        }
        // The flags mark the path from the root to here. "(lp0\ng0\na." appends list 0 to itself;
        // building it meets its own flag and fails instead of recursing.
        if (in_progress_[index]) {
            return fail("a container holds itself");
        }
        in_progress_[index] = true;
        const bool built = containers_[index].kind == ContainerKind::map ? build_map(index, depth, out)
                                                                        : build_sequence(index, depth, out);
        // Cleared so that a container standing twice side by side can be built a second time; that
        // is sharing, not a cycle.
        in_progress_[index] = false;
        return built;
    }

    bool build_sequence(std::size_t index, int depth, Value& out) {
        const Container& container = containers_[index];
        std::vector<Value> values(container.items.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!build(container.items[i], depth + 1, values[i])) {
                return false;
            }
        }
        out = container.kind == ContainerKind::list ? Value(List{std::move(values)}) : Value(Tuple{std::move(values)});
        return true;
    }

    bool build_map(std::size_t index, int depth, Value& out) {
        Map map;
        for (const ReadEntry& entry : containers_[index].map->entries) {
            Value value;
            // The key was paid for when it was read; this pays for the copy made here, once for
            // every time the map is built.
            if (!spend_budget(entry.key_cost) || !build(entry.value, depth + 1, value)) {
                return false;
            }
            // The key must stay in the entry, since a recalled map is built from it again; the
            // value was made for this copy and can be moved.
            map.set(entry.key, std::move(value));
        }
        out = Value(std::move(map));
        return true;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
    std::vector<Item> stack_;
    std::vector<std::size_t> marks_;
    std::vector<std::string> texts_;
    std::vector<Container> containers_;
    std::unordered_map<std::uint32_t, Item, MixedHash> memo_;
    std::vector<bool> in_progress_;
    // Units still unspent, shared by the keys built during reading and the final tree.
    std::size_t build_budget_;
    const char* reason_ = "";
    std::optional<std::uint8_t> bad_opcode_;
};

}  // namespace

Value decode_tagged_bytes(std::string_view bytes) {
    TaggedReader reader(bytes);
    std::optional<Value> value = reader.read();
    if (!value) {
        throw TaggedFormError(reader.failure());
    }
    // Without the move, returning the dereferenced optional would copy the whole tree.
    return std::move(*value);
}

// For callers that treat a failure as plain text: the reason is dropped along with the reader.
std::optional<Value> try_decode_tagged_bytes(std::string_view bytes) {
    return TaggedReader(bytes).read();
}

}  // namespace settings_files
