/*
 * Writes a Value as the opcodes that tagged_reader.cpp reads back. A single recursive pass appends
 * to one buffer, numbering memo entries as it goes, and finish() adds the stop code. A value that
 * has no such form, or nests too deep, makes it throw, and the bytes written so far are lost with
 * the writer.
 */
#include <cstdint>
#include <limits>
#include <string>

#include "common/error.h"
#include "common/format.h"
#include "settings_files/float_text.h"
#include "settings_files/tagged_form.h"
#include "settings_files/tagged_text_escapes.h"

namespace settings_files {

namespace {

class TaggedWriter {
public:
    // Gives the buffer away, so it can be called only on a writer that is being discarded.
    std::string finish() && {
        bytes_ += '.';
        return std::move(bytes_);
    }

    // depth: how deep the value stands, counted as the reader counts it, which starts again
    // at each map key (a key is made on its own, before its map).
    void write(const Value& value, int depth) {
        switch (value.kind()) {
            case Kind::null:
                bytes_ += 'N';
                return;
            case Kind::boolean:
                // Two digits mark a truth value; the integer 1 is written "I1\n" and so reads back
                // as an integer.
                bytes_ += value.as_bool() ? "I01\n" : "I00\n";
                return;
            case Kind::integer:
                write_integer(value.as_integer());
                return;
            case Kind::real:
                bytes_ += 'F' + float_text(value.as_real()) + '\n';
                return;
            case Kind::text:
                bytes_ += 'V' + escape_unicode_line(value.as_text()) + '\n';
                put_memo();
                return;
            case Kind::date:
            case Kind::date_time:
            case Kind::time_of_day:
                throw common::TypeError("a " + std::string(value.kind_name()) +
                                        " value has no tagged form that reads back");
            case Kind::list:
                check_depth(depth);
                // The list is made empty, and each item is then appended by its own opcode: [1, 2]
                // becomes "(lp0\nI1\naI2\na".
                bytes_ += "(l";
                put_memo();
                for (const Value& item : value.as_list().items) {
                    write(item, depth + 1);
                    bytes_ += 'a';
                }
                return;
            case Kind::tuple: {
                check_depth(depth);
                // A tuple cannot grow once made, so its items come first and the opcode gathers
                // them: (1, 2) becomes "(I1\nI2\ntp0\n".
                bytes_ += '(';
                const std::vector<Value>& items = value.as_tuple().items;
                for (const Value& item : items) {
                    write(item, depth + 1);
                }
                bytes_ += 't';
                // The empty tuple is one shared object: it gets no memo entry.
                if (!items.empty()) {
                    put_memo();
                }
                return;
            }
            case Kind::map:
                check_depth(depth);
                // Like a list, made empty and then filled: a map from "x" to 5 becomes
                // "(dp0\nVx\np1\nI5\ns".
                bytes_ += "(d";
                put_memo();
                for (const MapEntry& entry : value.as_map()) {
                    write(entry.key, 0);
                    write(entry.value, depth + 1);
                    bytes_ += 's';
                }
                return;
        }
    }

private:
    // Deeper containers would be written but never read back; refusing them here also keeps
    // this recursion shallow whatever the value.
    static void check_depth(int depth) {
        if (depth >= max_tagged_depth) {
            throw common::ValueError(common::format_printf(
                "containers nest more than %d deep, deeper than a settings file reads back", max_tagged_depth));
        }
    }

    void write_integer(std::int64_t number) {
        // 2147483647 is written "I2147483647\n", and the next number up "L2147483648L\n". The
        // reader takes either form across the full 64-bit range.
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max()) {
            bytes_ += 'I' + std::to_string(number) + '\n';
        } else {
            bytes_ += 'L' + std::to_string(number) + "L\n";
        }
    }

    // Numbers run from 0 in the order written. No recall is ever emitted, so a text that occurs
    // twice is written out twice.
    void put_memo() { bytes_ += 'p' + std::to_string(next_memo_++) + '\n'; }

    std::string bytes_;
    int next_memo_ = 0;
};

}  // namespace

std::string tagged_bytes(const Value& value) {
    TaggedWriter writer;
    writer.write(value, 0);
    return std::move(writer).finish();
}

}  // namespace settings_files
