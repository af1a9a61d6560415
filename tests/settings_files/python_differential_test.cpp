// Our tagged-form writer and reader against Python's own pickle module, on generated
// values. Skipped when python3 is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "common/utf8_decoder.h"
#include "settings_files/tagged_form.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

constexpr const char* python_script = R"(
import pickle, sys
names = {"inf": float("inf"), "nan": float("nan")}
for line in sys.stdin:
    name, ours, literal = line.rstrip("\n").split("\t")
    value = eval(literal, names)
    theirs = pickle.dumps(value, 0).hex()
    back = pickle.loads(bytes.fromhex(ours))
    print(name, theirs, repr(back), sep="\t")
)";

std::string hex_of(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::string bytes_of(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Values Python writes without memo recalls: every text and every tuple is unique, so
// Python never finds one object twice.
class ValueGenerator {
public:
    Value next(int depth) {
        switch (pick(depth < 3 ? 9 : 6)) {
            case 0: return Value();
            case 1: return Value(pick(2) == 0);
            case 2: return Value(integer());
            case 3: return Value(real());
            case 4:
            case 5: return Value(text());
            case 6: {
                settings_files::List list;
                for (int i = pick(4); i > 0; --i) list.items.push_back(next(depth + 1));
                return Value(std::move(list));
            }
            case 7: {
                settings_files::Tuple tuple{{Value(counter_++)}};
                for (int i = pick(3); i > 0; --i) tuple.items.push_back(next(depth + 1));
                return Value(std::move(tuple));
            }
            default: {
                settings_files::Map map;
                for (int i = pick(4); i > 0; --i) {
                    map.set(pick(2) == 0 ? Value(text()) : Value(counter_++), next(depth + 1));
                }
                return Value(std::move(map));
            }
        }
    }

private:
    int pick(int count) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(count));
    }

    std::int64_t integer() {
        static constexpr std::int64_t edges[] = {0, 1, -1, 2147483647, 2147483648LL, -2147483648LL, -2147483649LL,
                                                 std::numeric_limits<std::int64_t>::max(),
                                                 std::numeric_limits<std::int64_t>::min()};
        if (pick(2) == 0) return edges[pick(9)];
        return static_cast<std::int64_t>(state_) >> pick(63);
    }

    double real() {
        static constexpr double edges[] = {0.0, -0.0, 1e16, 1e15, 1e-5, 1e-4, 0.1, 5e-324, 1.7976931348623157e308};
        if (pick(3) == 0) return edges[pick(9)];
        if (pick(10) == 0) return pick(2) == 0 ? std::numeric_limits<double>::infinity() : std::nan("");
        std::uint64_t bits = state_;
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return std::isnan(number) ? 1.25 : number;
    }

    std::string text() {
        static constexpr char32_t characters[] = {'a', 'Z', ' ', '\\', 0, '\n', '\r', 0x1A, '(', ')', '\'', '"',
                                                  0x7F, 0x80, 0xE9, 0xFF, 0x100, 0x20AC, 0xFFFD, 0x1F600, 0x10FFFF};
        std::u32string code_points;
        for (int i = pick(6); i > 0; --i) code_points += characters[pick(21)];
        std::string utf8;
        for (char32_t c : code_points) {
            common::append_utf8(utf8, c);
        }
        return utf8 + "#" + std::to_string(counter_++);
    }

    std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
    int counter_ = 0;
};

TEST(PythonDifferentialTest, WriterAndReaderAgreeWithPythonsPickle) {
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed: no reference to compare with";
    }
    test_support::TemporaryFolder folder;
    std::vector<Value> values;
    ValueGenerator generator;
    for (int i = 0; i < 400; ++i) {
        values.push_back(generator.next(0));
    }
    {
        std::ofstream script(folder.path() / "reference.py");
        script << python_script;
        std::ofstream input(folder.path() / "input.tsv", std::ios::binary);
        for (std::size_t i = 0; i < values.size(); ++i) {
            input << i << '\t' << hex_of(settings_files::tagged_bytes(values[i])) << '\t' << values[i].repr() << '\n';
        }
    }
    const std::string command = "python3 '" + folder.file("reference.py") + "' < '" + folder.file("input.tsv") +
                                "' > '" + folder.file("output.tsv") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::istringstream output(test_support::read_bytes(folder.file("output.tsv")));
    std::string line;
    std::size_t rows = 0;
    while (std::getline(output, line)) {
        std::istringstream fields(line);
        std::string index, theirs, their_repr;
        std::getline(fields, index, '\t');
        std::getline(fields, theirs, '\t');
        std::getline(fields, their_repr);
        const Value& value = values.at(std::stoul(index));
        SCOPED_TRACE(value.repr());
        EXPECT_EQ(hex_of(settings_files::tagged_bytes(value)), theirs) << "our bytes differ from Python's";
        EXPECT_EQ(their_repr, value.repr()) << "Python reads our bytes as another value";
        EXPECT_EQ(settings_files::decode_tagged_bytes(bytes_of(theirs)).repr(), value.repr());
        ++rows;
    }
    EXPECT_EQ(rows, values.size());
}

}  // namespace
}  // namespace settings_files_test
