#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/format.h"
#include "settings_files/tagged_form.h"
#include "settings_files/tagged_text_escapes.h"

namespace settings_files {

namespace {

constexpr std::size_t no_container = std::numeric_limits<std::size_t>::max();
// Memo recall can make a small input stand for a huge tree. Counting one unit per value and
// per byte of text, a tree past this budget (or eight times the input, when larger) is
// refused rather than expanded; a tree without recall always fits.
constexpr std::size_t min_build_budget = 1'000'000;

// One stack slot: a plain value, or a reference to a container, which memo recall can
// share between several places until the whole is turned into values.
struct Item {
    std::size_t container = no_container;
    Value scalar;
};

enum class ContainerKind { list, tuple, map };

struct Container {
    ContainerKind kind;
    std::vector<Item> items;
    std::vector<std::pair<Value, Item>> entries;
    std::unordered_multimap<std::size_t, std::size_t> entry_positions;
};

bool parse_decimal(std::string_view text, std::int64_t& number) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return false;
        }
    }
    const std::from_chars_result parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && parsed.ec == std::errc{} && parsed.ptr == text.data() + text.size();
}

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

class TaggedReader {
public:
    explicit TaggedReader(std::string_view bytes)
        : bytes_(bytes), build_budget_(std::max(min_build_budget, bytes.size() * 8)) {}

    Value read() {
        while (position_ < bytes_.size()) {
            const char opcode = bytes_[position_++];
            switch (opcode) {
                case '(':
                    marks_.push_back(stack_.size());
                    break;
                case '.':
                    return to_value(pop(), 0);
                case '0':
                    if (stack_.size() > fence()) {
                        stack_.pop_back();
                    } else if (!marks_.empty()) {
                        marks_.pop_back();
                    } else {
                        fail("unpickling stack underflow");
                    }
                    break;
                case '1':
                    pop_to_mark();
                    break;
                case '2':
                    push(top());
                    break;
                case 'N':
                    push_scalar(Value());
                    break;
                case 'I':
                    read_int();
                    break;
                case 'L':
                    read_long();
                    break;
                case 'F':
                    read_float();
                    break;
                case 'V':
                    read_unicode();
                    break;
                case 'S':
                    read_string();
                    break;
                case 'l':
                    push_container(ContainerKind::list, pop_to_mark());
                    break;
                case 't':
                    push_container(ContainerKind::tuple, pop_to_mark());
                    break;
                case 'd':
                    read_dict();
                    break;
                case 'a':
                    append();
                    break;
                case 's':
                    set_item();
                    break;
                case 'p':
                    memo_[read_memo_index()] = top();
                    break;
                case 'g':
                    recall();
                    break;
                default:
                    fail(common::format_printf("unsupported opcode 0x%02x", static_cast<unsigned>(static_cast<std::uint8_t>(opcode))));
            }
        }
        fail("pickle data was truncated");
    }

private:
    [[noreturn]] static void fail(const std::string& reason) { throw TaggedFormError(reason); }

    std::string_view read_line() {
        const std::size_t end = bytes_.find('\n', position_);
        if (end == std::string_view::npos) {
            fail("pickle data was truncated");
        }
        const std::string_view line = bytes_.substr(position_, end - position_);
        position_ = end + 1;
        return line;
    }

    std::size_t fence() const { return marks_.empty() ? 0 : marks_.back(); }

    void push(Item item) { stack_.push_back(std::move(item)); }
    void push_scalar(Value value) { stack_.push_back(Item{no_container, std::move(value)}); }

    const Item& top() const {
        if (stack_.size() <= fence()) {
            fail("unpickling stack underflow");
        }
        return stack_.back();
    }

    Item pop() {
        if (stack_.size() <= fence()) {
            fail("unpickling stack underflow");
        }
        Item item = std::move(stack_.back());
        stack_.pop_back();
        return item;
    }

    std::vector<Item> pop_to_mark() {
        if (marks_.empty()) {
            fail("could not find MARK");
        }
        const std::size_t mark = marks_.back();
        marks_.pop_back();
        std::vector<Item> items(std::make_move_iterator(stack_.begin() + static_cast<std::ptrdiff_t>(mark)),
                                std::make_move_iterator(stack_.end()));
        stack_.resize(mark);
        return items;
    }

    void push_container(ContainerKind kind, std::vector<Item> items) {
        containers_.push_back(Container{kind, std::move(items), {}, {}});
        push(Item{containers_.size() - 1, Value()});
    }

    void read_int() {
        const std::string_view argument = read_line();
        std::int64_t number = 0;
        if (argument == "01" || argument == "00") {
            push_scalar(Value(argument == "01"));
        } else if (parse_decimal(argument, number)) {
            push_scalar(Value(number));
        } else {
            fail("invalid literal for int()");
        }
    }

    void read_long() {
        std::string_view argument = read_line();
        if (!argument.empty() && argument.back() == 'L') {
            argument.remove_suffix(1);
        }
        std::int64_t number = 0;
        if (!parse_decimal(argument, number)) {
            fail("invalid or out-of-range literal for a long");
        }
        push_scalar(Value(number));
    }

    void read_float() {
        double number = 0;
        if (!parse_real(read_line(), number)) {
            fail("could not convert string to float");
        }
        push_scalar(Value(number));
    }

    void read_unicode() {
        std::optional<std::string> text = unescape_unicode_line(read_line());
        if (!text) {
            fail("invalid \\u escape in a text");
        }
        push_scalar(Value(std::move(*text)));
    }

    void read_string() {
        std::optional<std::string> text = unescape_quoted_string(read_line());
        if (!text) {
            fail("the STRING opcode argument must be a quoted ASCII string");
        }
        push_scalar(Value(std::move(*text)));
    }

    void read_dict() {
        std::vector<Item> items = pop_to_mark();
        if (items.size() % 2 != 0) {
            fail("odd number of items for DICT");
        }
        push_container(ContainerKind::map, {});
        const std::size_t map = containers_.size() - 1;
        for (std::size_t i = 0; i < items.size(); i += 2) {
            store_entry(map, std::move(items[i]), std::move(items[i + 1]));
        }
    }

    Container& container_at(const Item& item, ContainerKind kind, const char* reason) {
        if (item.container == no_container || containers_[item.container].kind != kind) {
            fail(reason);
        }
        return containers_[item.container];
    }

    void append() {
        if (stack_.size() < fence() + 2) {
            fail("unpickling stack underflow");
        }
        Item item = pop();
        container_at(stack_.back(), ContainerKind::list, "APPEND needs a list").items.push_back(std::move(item));
    }

    void set_item() {
        if (stack_.size() < fence() + 3) {
            fail("unpickling stack underflow");
        }
        Item value = pop();
        Item key = pop();
        const std::size_t map = stack_.back().container;
        container_at(stack_.back(), ContainerKind::map, "SETITEM needs a dict");
        store_entry(map, std::move(key), std::move(value));
    }

    void store_entry(std::size_t map, Item key_item, Item value) {
        Value key = key_value(key_item);
        std::size_t key_hash = 0;
        try {
            key_hash = key.hash();
        } catch (const common::TypeError& error) {
            fail(error.what());
        }
        Container& entries = containers_[map];
        const auto [first, last] = entries.entry_positions.equal_range(key_hash);
        for (auto it = first; it != last; ++it) {
            if (entries.entries[it->second].first == key) {
                entries.entries[it->second].second = std::move(value);
                return;
            }
        }
        entries.entries.emplace_back(std::move(key), std::move(value));
        entries.entry_positions.emplace(key_hash, entries.entries.size() - 1);
    }

    // Keys are frozen at once: a key must have a hash, so it holds no list or map that
    // could still change.
    Value key_value(const Item& item) {
        if (item.container != no_container && containers_[item.container].kind != ContainerKind::tuple) {
            fail(containers_[item.container].kind == ContainerKind::list ? "unhashable type: 'list'"
                                                                           : "unhashable type: 'dict'");
        }
        return to_value(item, 0);
    }

    std::uint64_t read_memo_index() {
        const std::string_view argument = read_line();
        std::uint32_t index = 0;
        const std::from_chars_result parsed =
            std::from_chars(argument.data(), argument.data() + argument.size(), index);
        if (argument.empty() || parsed.ec != std::errc{} || parsed.ptr != argument.data() + argument.size()) {
            fail("invalid memo index");
        }
        return index;
    }

    void recall() {
        const auto found = memo_.find(read_memo_index());
        if (found == memo_.end()) {
            fail("memo key not found");
        }
        push(found->second);
    }

    void spend_budget(std::size_t units) {
        if (units > build_budget_) {
            fail("the value is too large");
        }
        build_budget_ -= units;
    }

    Value to_value(const Item& item, int depth) {
        spend_budget(1);
        if (item.container == no_container) {
            if (item.scalar.is_text()) {
                spend_budget(item.scalar.as_text().size());
            }
            return item.scalar;
        }
        if (depth >= max_tagged_depth) {
            fail("containers nest too deep");
        }
        if (in_progress_.size() < containers_.size()) {
            in_progress_.resize(containers_.size(), false);
        }
        if (in_progress_[item.container]) {
            fail("a container holds itself");
        }
        in_progress_[item.container] = true;
        const Container& container = containers_[item.container];
        Value result;
        switch (container.kind) {
            case ContainerKind::list:
            case ContainerKind::tuple: {
                std::vector<Value> values;
                values.reserve(container.items.size());
                for (const Item& element : container.items) {
                    values.push_back(to_value(element, depth + 1));
                }
                result = container.kind == ContainerKind::list ? Value(List{std::move(values)})
                                                                : Value(Tuple{std::move(values)});
                break;
            }
            case ContainerKind::map: {
                Map map;
                for (const auto& [key, value] : container.entries) {
                    map.set(key, to_value(value, depth + 1));
                }
                result = Value(std::move(map));
                break;
            }
        }
        in_progress_[item.container] = false;
        return result;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
    std::vector<Item> stack_;
    std::vector<std::size_t> marks_;
    std::deque<Container> containers_;
    std::unordered_map<std::uint64_t, Item> memo_;
    std::vector<bool> in_progress_;
    std::size_t build_budget_;
};

}  // namespace

Value decode_tagged_bytes(std::string_view bytes) {
    return TaggedReader(bytes).read();
}

std::optional<Value> try_decode_tagged_bytes(std::string_view bytes) {
    try {
        return decode_tagged_bytes(bytes);
    } catch (const TaggedFormError&) {
        return std::nullopt;
    }
}

}  // namespace settings_files
