/*
 * Turns the text of a YAML document into one Value or refuses it with a YamlError. The text is
 * first checked for valid UTF-8 and control characters; then yaml-cpp parses it and sends events
 * to a builder that keeps a stack of the collections still open. Scalars, aliases and finished
 * collections go through one shared step, which puts them into the innermost open collection or
 * makes them the result. Running totals of values and text are held against the limits on the way.
 * A second parser run then refuses a further document.
 */
#include "settings_files/yaml_reader.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/format.h"
#include "common/utf8_decoder.h"
#include "settings_files/text_codec.h"
#include "settings_files/yaml_format.h"
#include "settings_files/yaml_scalars.h"

namespace settings_files {

namespace {

std::string location(const YAML::Mark& mark) {
    if (mark.is_null()) {
        return "";
    }
    return common::format_printf(" (line %d, column %d)", mark.line + 1, mark.column + 1);
}

[[noreturn]] void fail_at(const YAML::Mark& mark, const std::string& message) {
    throw YamlError(message + location(mark));
}

// yaml-cpp turns the escapes \N and \_ into the single bytes 0x85 and 0xA0, which are no
// UTF-8; the document itself was checked, so any byte that does not fit comes from them.
std::string escaped_bytes_as_utf8(const std::string& text) {
    std::string repaired;
    for (std::size_t position = 0; position < text.size();) {
        const common::DecodedCodePoint decoded = common::decode_utf8(text, position);
        if (decoded.valid) {
            repaired.append(text, position, decoded.length);
        } else {
            // The byte's number is taken as the code point: a lone 0xA0 becomes U+00A0, written as
            // the two bytes C2 A0.
            common::append_utf8(repaired, static_cast<unsigned char>(text[position]));
        }
        // After an invalid byte decoding starts again at the very next one, so no valid character
        // behind it is lost.
        position += decoded.valid ? decoded.length : 1;
    }
    return repaired;
}

// yaml-cpp gives "?" for a node without a tag. Beside that and "!", only the standard tag of the
// same kind passes, so "!!map" on a sequence is refused.
bool is_collection_tag(const std::string& tag, std::string_view kind) {
    return tag == "?" || tag == "!" || tag == "tag:yaml.org,2002:" + std::string(kind);
}

// A value made so far, with what the limits need to know of it.
struct Node {
    Value value;
    std::size_t values = 1;  // itself and everything in it
    std::size_t text = 0;    // bytes of scalar text in it
    std::size_t height = 0;  // collections nested in it, itself included
};

// Builds plain data from yaml-cpp's events, checking kinds, keys, aliases and limits on the
// way, so that nothing is built beyond the limits.
class PlainDataBuilder final : public YAML::EventHandler {
public:
    // The text limit grows with the document: 100 bytes allow 16 * 100 + 16777216 = 16778816 bytes
    // of text.
    explicit PlainDataBuilder(std::size_t document_bytes) : max_text_(yaml_max_text(document_bytes)) {}

    // Moves the value out, so it is meant for one call, after the whole document has been handled.
    Value take_result() { return std::move(result_); }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}

    // Comes before the event of the node it belongs to. The name serves error messages; aliases
    // are matched by the numeric anchor.
    void OnAnchor(const YAML::Mark&, const std::string& name) override { anchor_name_ = name; }

    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        count(1, 0, mark);
        add(Node{}, mark, anchor, false);
    }

    void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  const std::string& scalar_text) override {
        // Repaired before anything else, so the byte count, the resolver and the stored text all
        // see valid UTF-8.
        const std::string text = escaped_bytes_as_utf8(scalar_text);
        // Counts the text as it stands before resolving: "0x10" adds four bytes although it ends
        // up as an integer.
        count(1, text.size(), mark);
        Node scalar;
        scalar.text = text.size();
        try {
            scalar.value = tag == "?" ? resolve_plain_scalar(text) : resolve_tagged_scalar(tag, text);
        } catch (const YamlError& refused) {
            // The scalar functions know no position, so their error is thrown again with the mark
            // added.
            fail_at(mark, refused.message());
        }
        // A quoted "<<" carries the tag "!" and stays an ordinary text key; only the plain,
        // untagged one asks for a merge.
        add(std::move(scalar), mark, anchor, tag == "?" && text == "<<");
    }

    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        // Must come before the lookup: a collection enters anchors_ when it ends, so an alias
        // inside its own node would otherwise be reported as undefined.
        for (const Collection& open : open_) {
            if (open.anchor == anchor) {
                fail_at(mark, "The alias *" + open.anchor_name + " refers to a node that contains it");
            }
        }
        const auto found = anchors_.find(anchor);
        if (found == anchors_.end()) {
            fail_at(mark, "An alias refers to an anchor that is not defined");
        }
        const Node& anchored = found->second;
        // The height tells how far the repeated node reaches down. With 255 collections open, an
        // alias to "[1]" (height 1) makes 256 and fits, while one to "[[1]]" (height 2) makes 257
        // and is refused.
        if (open_.size() + anchored.height > yaml_max_depth) {
            fail_deep(mark);
        }
        // Counted before the copy is made, so a repeated node that would pass a limit is not
        // built. The null anchor below keeps the copy from being stored a second time.
        count(anchored.values, anchored.text, mark);
        add(anchored, mark, YAML::NullAnchor, false);
    }

    void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        open(mark, tag, anchor, false);
    }

    void OnSequenceEnd() override {
        // Taken off the stack before `add` runs, so that `add` finds the parent, not the sequence
        // itself, as the innermost open collection.
        Collection sequence = std::move(open_.back());
        open_.pop_back();
        add(Node{Value(List{std::move(sequence.items)}), sequence.values, sequence.text, sequence.height},
            sequence.mark, sequence.anchor, false);
    }

    void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        open(mark, tag, anchor, true);
    }

    void OnMapEnd() override {
        Collection mapping = std::move(open_.back());
        open_.pop_back();
        // Built after the mapping is popped but before it is added, so a bad key stops the reading
        // here. The totals passed on are those of the nodes read, whatever a merge leaves out.
        Value built(build_map(mapping));
        add(Node{std::move(built), mapping.values, mapping.text, mapping.height}, mapping.mark, mapping.anchor, false);
    }

private:
    // A mapping or sequence whose end event has not come yet. Its sums start with the collection
    // itself (one value, height 1) and grow as `add` puts children in, so they are complete when
    // it closes.
    struct Collection {
        bool is_map = false;
        YAML::Mark mark;
        YAML::anchor_t anchor = YAML::NullAnchor;
        std::string anchor_name;
        std::vector<Value> items;  // a mapping's keys and values alternately
        // This and merge_keys hold one entry per key: key i is items[2 * i] and its value items[2
        // * i + 1].
        std::vector<YAML::Mark> key_marks;
        std::vector<bool> merge_keys;
        std::size_t values = 1;
        std::size_t text = 0;
        std::size_t height = 1;
    };

    [[noreturn]] static void fail_deep(const YAML::Mark& mark) {
        fail_at(mark, common::format_printf("The document nests collections deeper than %zu levels", yaml_max_depth));
    }

    // Both totals stay at or below their limits, so the subtractions cannot wrap, and comparing
    // with the room left avoids a sum that could overflow. "&a [1, 2]" counts 3 values while it is
    // read and 3 for the kept copy; each alias to it adds 3 more.
    void count(std::size_t added_values, std::size_t added_text, const YAML::Mark& mark) {
        if (added_values > yaml_max_values - values_) {
            fail_at(mark, common::format_printf("The document holds more than %zu values (aliases counted in full)",
                                                yaml_max_values));
        }
        if (added_text > max_text_ - text_) {
            fail_at(mark, common::format_printf(
                              "The document holds more than %zu bytes of text (aliases counted in full)", max_text_));
        }
        values_ += added_values;
        text_ += added_text;
    }

    void open(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor, bool is_map) {
        if (!is_collection_tag(tag, is_map ? "map" : "seq")) {
            fail_at(mark, "The YAML tag " + tag + " names a kind of value that settings do not hold");
        }
        // Tested before the push, so 256 collections may be open at once and the 257th is refused.
        if (open_.size() >= yaml_max_depth) {
            fail_deep(mark);
        }
        count(1, 0, mark);
        Collection collection;
        collection.is_map = is_map;
        collection.mark = mark;
        collection.anchor = anchor;
        if (anchor != YAML::NullAnchor) {
            // Kept with the collection because anchors on nodes inside it overwrite anchor_name_
            // before it closes.
            collection.anchor_name = std::move(anchor_name_);
        }
        open_.push_back(std::move(collection));
    }

    // The one way into the result for finished nodes. Totals for the node itself must already be
    // counted by the caller; only the copy kept for an anchor is counted here.
    void add(Node node, const YAML::Mark& mark, YAML::anchor_t anchor, bool is_merge_key) {
        if (anchor != YAML::NullAnchor) {
            // The kept copy counts too: anchors on every level of a deep document would
            // otherwise copy its leaves once per level.
            count(node.values, node.text, mark);
            // Stored before the value is moved away below.
            anchors_[anchor] = node;
        }
        if (open_.empty()) {
            result_ = std::move(node.value);
            return;
        }
        Collection& parent = open_.back();
        // An even number of items means the last key has its value, so this node is the next key.
        // After "a: 1" there are two items, and the next node becomes key 1.
        if (parent.is_map && parent.items.size() % 2 == 0) {
            parent.key_marks.push_back(mark);
            parent.merge_keys.push_back(is_merge_key);
        }
        parent.items.push_back(std::move(node.value));
        parent.values += node.values;
        parent.text += node.text;
        // A scalar has height 0 and leaves its parent at 1; in "[[1]]" the inner list has height 1
        // and the outer one 2.
        parent.height = std::max(parent.height, node.height + 1);
    }

    // Keys in document order; a merge key ("<<") puts there the entries of the mapping or
    // mappings it names that the mapping itself lacks, the earlier of two merged mappings
    // winning.
    static Map build_map(Collection& mapping) {
        // The first pass gathers the mapping's own keys, so that they win over merged ones even
        // when they come after the "<<". It copies the keys, because the second pass moves them
        // out of items.
        Map own_keys;
        bool has_merge = false;
        for (std::size_t index = 0; index < mapping.merge_keys.size(); ++index) {
            const Value& key = mapping.items[2 * index];
            const YAML::Mark& mark = mapping.key_marks[index];
            if (mapping.merge_keys[index]) {
                if (has_merge) {
                    fail_at(mark, "Duplicate key '<<' in a mapping");
                }
                has_merge = true;
                continue;
            }
            // Checked before the lookup below, since a list or map cannot serve as a key.
            if (key.unhashable_reason() != nullptr) {
                fail_at(mark, std::string("A mapping key must be a scalar, not a ") + std::string(key.kind_name()));
            }
            if (own_keys.find(key) != nullptr) {
                fail_at(mark, "Duplicate key " + key.repr() + " in a mapping");
            }
            own_keys.set(key, Value());
        }
        Map result;
        for (std::size_t index = 0; index < mapping.merge_keys.size(); ++index) {
            Value& key = mapping.items[2 * index];
            Value& value = mapping.items[2 * index + 1];
            if (!mapping.merge_keys[index]) {
                result.set(std::move(key), std::move(value));
                continue;
            }
            const auto merge = [&](const Map& merged) {
                for (const MapEntry& entry : merged) {
                    // For "{<<: {a: 1, b: 2}, a: 3}" the merge skips a, an own key, and puts in b;
                    // the result is b: 2, a: 3. The search in `result` lets the earlier of two
                    // merged mappings win.
                    if (own_keys.find(entry.key) == nullptr && result.find(entry.key) == nullptr) {
                        result.set(entry.key, entry.value);
                    }
                }
            };
            if (value.is(Kind::map)) {
                merge(value.as_map());
                continue;
            }
            // An empty list passes this test and merges nothing.
            const bool all_maps =
                value.is(Kind::list) && std::all_of(value.as_list().items.begin(), value.as_list().items.end(),
                                                    [](const Value& item) { return item.is(Kind::map); });
            if (!all_maps) {
                fail_at(mapping.key_marks[index], "A merge key ('<<') needs a mapping or a list of mappings");
            }
            for (const Value& merged : value.as_list().items) {
                merge(merged.as_map());
            }
        }
        return result;
    }

    std::vector<Collection> open_;
    // Finished nodes by yaml-cpp's anchor number, each a full copy that aliases copy again.
    std::unordered_map<YAML::anchor_t, Node> anchors_;
    std::string anchor_name_;
    std::size_t values_ = 0;
    const std::size_t max_text_;
    std::size_t text_ = 0;
    Value result_;
};

// Stops at the start of a document after the first.
class SecondDocumentRefusal final : public YAML::EventHandler {
public:
    void OnDocumentStart(const YAML::Mark& mark) override {
        fail_at(mark, "A YAML settings file holds one document, and a second one starts here");
    }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
    void OnMapEnd() override {}
};

// YAML streams hold no control characters but tab and line ends; yaml-cpp would take a
// leading NUL for the start of UTF-16 or UTF-32.
void check_characters(std::string_view text) {
    try {
        utf8_codec().decode(text);
    } catch (const common::ValueError& invalid) {
        throw YamlError("The YAML document is not valid UTF-8: " + invalid.message());
    }
    // The cast matters where char is signed: bytes of 0x80 and above would be negative, compare
    // below 0x20 and make every non-ASCII letter a control character.
    const auto control = std::find_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == '\x7f';
    });
    if (control != text.end()) {
        throw YamlError(common::format_printf("The YAML document holds the control character 0x%02x at position %zu",
                                              static_cast<unsigned>(*control),
                                              static_cast<std::size_t>(control - text.begin())));
    }
}

}  // namespace

Value read_yaml_document(std::string_view text) {
    // Has to run first: escaped_bytes_as_utf8 takes an invalid byte for an escape, which holds
    // only if the document itself is valid UTF-8.
    check_characters(text);
    // The parser keeps reading from this stream, so the stream is declared before it and outlives
    // it.
    std::istringstream stream{std::string(text)};
    YAML::Parser parser(stream);
    PlainDataBuilder builder(text.size());
    try {
        // False means the stream holds no document, as with an empty text, and the result is null.
        if (!parser.HandleNextDocument(builder)) {
            return Value();
        }
        SecondDocumentRefusal refusal;
        // Gives false at the end of the stream; a further document makes the handler throw at its
        // start.
        parser.HandleNextDocument(refusal);
    } catch (const YAML::Exception& invalid) {
        fail_at(invalid.mark, "The YAML document does not parse: " + invalid.msg);
    }
    return builder.take_result();
}

}  // namespace settings_files
