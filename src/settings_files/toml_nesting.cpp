#include "settings_files/toml_nesting.h"

#include <algorithm>
#include <vector>

namespace settings_files {

namespace {

bool is_bare_key_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

class NestingScanner {
public:
    NestingScanner(std::string_view text, int limit) : text_(text), limit_(limit) {}

    std::optional<TomlTextPlace> run() {
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (key_part(c)) {
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                advance();
            } else {
                const bool at_line_start = line_start_;
                line_start_ = false;
                if (!punctuation(c, at_line_start)) {
                    return place_;
                }
            }
        }
        return std::nullopt;
    }

private:
    struct Frame {
        bool inline_table;
        int key_tables = 0;
    };

    // Handles one character that is not part of a key; false when the nesting went too deep.
    bool punctuation(char c, bool at_line_start) {
        switch (c) {
            case '.':
                dot_pending_ = segments_ > 0;
                advance();
                return true;
            case '=':
                key_ended(dot_pending_ ? 0 : segments_);
                break;
            case '[':
                if (at_line_start && frames_.empty()) {
                    return header();
                }
                frames_.push_back(Frame{false});
                ++frame_depth_;
                break;
            case '{':
                frames_.push_back(Frame{true});
                ++frame_depth_;
                break;
            case ']':
            case '}':
                if (!frames_.empty()) {
                    frame_depth_ -= 1 + frames_.back().key_tables;
                    frames_.pop_back();
                }
                break;
            case '#':
                while (position_ < text_.size() && text_[position_] != '\n') {
                    advance();
                }
                return true;
            case '\n':
                if (frames_.empty()) {
                    top_key_tables_ = 0;
                }
                line_start_ = true;
                break;
            default:
                break;
        }
        place_ = {line_, column_};
        advance();
        segments_ = 0;
        dot_pending_ = false;
        return header_depth_ + top_key_tables_ + frame_depth_ <= limit_;
    }

    // "[a.b]" or "[[a.b]]" at the start of a line: the depth every key below it starts at.
    bool header() {
        place_ = {line_, column_};
        advance();
        const bool array = position_ < text_.size() && text_[position_] == '[';
        if (array) {
            advance();
        }
        segments_ = 0;
        dot_pending_ = false;
        while (position_ < text_.size() && text_[position_] != ']' && text_[position_] != '\n') {
            const char c = text_[position_];
            if (key_part(c)) {
                continue;
            }
            if (c == '.') {
                dot_pending_ = segments_ > 0;
            } else if (c != ' ' && c != '\t') {
                dot_pending_ = false;
            }
            advance();
        }
        header_depth_ = segments_ + (array ? 1 : 0);
        top_key_tables_ = 0;
        segments_ = 0;
        dot_pending_ = false;
        return header_depth_ <= limit_;
    }

    // Reads the quoted or bare key part that starts at c; false when c starts none.
    bool key_part(char c) {
        if (c == '"' || c == '\'') {
            skip_string(c);
        } else if (is_bare_key_character(c)) {
            skip_bare_key();
        } else {
            return false;
        }
        end_segment();
        return true;
    }

    // A key of n parts opens n - 1 tables above its value.
    void key_ended(int parts) {
        const int tables = parts > 1 ? parts - 1 : 0;
        if (frames_.empty()) {
            top_key_tables_ = std::max(top_key_tables_, tables);
        } else if (frames_.back().inline_table && tables > frames_.back().key_tables) {
            frame_depth_ += tables - frames_.back().key_tables;
            frames_.back().key_tables = tables;
        }
    }

    // A key part just ended: it joins the dotted key before it, or starts a new one.
    void end_segment() {
        segments_ = dot_pending_ ? segments_ + 1 : 1;
        dot_pending_ = false;
        line_start_ = false;
    }

    void skip_bare_key() {
        while (position_ < text_.size() && is_bare_key_character(text_[position_])) {
            advance();
        }
    }

    // Skips a string of any of the four kinds, from its opening quote. A one-line string ends
    // at the line's end even without its closing quote, so a broken string cannot hide the
    // rest of the text.
    void skip_string(char quote) {
        const bool multi_line = text_.substr(position_, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''");
        const std::size_t opening = multi_line ? 3 : 1;
        for (std::size_t i = 0; i < opening; ++i) {
            advance();
        }
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c == '\\' && quote == '"') {
                advance();
                if (position_ < text_.size()) {
                    advance();
                }
            } else if (c == '\n' && !multi_line) {
                return;
            } else if (c == quote) {
                if (!multi_line) {
                    advance();
                    return;
                }
                if (closes_multi_line(quote)) {
                    return;
                }
                advance();
            } else {
                advance();
            }
        }
    }

    // At a quote inside a multi-line string: consumes the closing quotes (up to two quotes
    // of the text may stand right before them) and says so, or consumes nothing.
    bool closes_multi_line(char quote) {
        std::size_t run = 0;
        while (position_ + run < text_.size() && text_[position_ + run] == quote) {
            ++run;
        }
        if (run < 3) {
            return false;
        }
        for (std::size_t i = 0; i < run && i < 5; ++i) {
            advance();
        }
        return true;
    }

    void advance() {
        const char c = text_[position_++];
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column_;
        }
    }

    std::string_view text_;
    int limit_;
    std::size_t position_ = 0;
    std::size_t line_ = 1;
    std::size_t column_ = 1;
    TomlTextPlace place_{1, 1};
    bool line_start_ = true;
    int segments_ = 0;
    bool dot_pending_ = false;
    int header_depth_ = 0;
    int top_key_tables_ = 0;
    int frame_depth_ = 0;
    std::vector<Frame> frames_;
};

}  // namespace

std::optional<TomlTextPlace> find_nesting_beyond(std::string_view text, int limit) {
    return NestingScanner(text, limit).run();
}

}  // namespace settings_files
