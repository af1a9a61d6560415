// How long loading a large settings file takes beside reading its bytes: both are measured
// in one run on the same file, and the ratio is printed at the end.
//   settings_files_load_benchmark [Google Benchmark options]
// On a busy machine, repeat the runs in mixed order; the ratio is then one of medians:
//   settings_files_load_benchmark --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>

#include "settings_files/line_settings.h"
#include "settings_files/platform_files.h"

namespace {

using settings_files::Value;

constexpr int option_count = 100'000;

// Options of every kind a file holds, plain texts the most, as "opts.ini" and "keys.ini" do.
Value option_value(int i) {
    switch (i % 10) {
        case 0: return Value("off");
        case 1: return Value("shift+win+c");
        case 2: return Value("C:\\Users\\someone\\Music\\cue " + std::to_string(i) + ".wav");
        case 3: return Value(i);
        case 4: return Value(i % 3 == 0);
        case 5: return Value(i * 0.25);
        case 6: return Value(settings_files::DateTime{{2024, 1 + i % 12, 1 + i % 28}, i % 24, i % 60, i % 60, 0, {}});
        case 7: return Value("first line\nsecond line " + std::to_string(i));
        case 8: return Value(settings_files::List{{Value("a"), Value(i), Value(1.5)}});
        default: return Value(std::string(24, 'x') + std::to_string(i));
    }
}

// Removes its folder at the end of the run.
struct BenchmarkFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("settings-benchmark-" + std::to_string(getpid()));
    BenchmarkFolder() { std::filesystem::create_directories(path); }
    ~BenchmarkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& settings_file() {
    static BenchmarkFolder folder;
    static const std::string path = [] {
        const std::string file = (folder.path / "large.ini").string();
        settings_files::LineSettings store;
        for (int i = 0; i < option_count; ++i) {
            store.set("option_" + std::to_string(i), option_value(i));
        }
        store.save(file);
        return file;
    }();
    return path;
}

void read_bytes(benchmark::State& state) {
    const std::string& file = settings_file();
    for (auto _ : state) {
        std::string bytes = settings_files::read_whole_file(file);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(read_bytes)->Unit(benchmark::kMillisecond);

// The reader alone: the file's options as a new mapping.
void read_options(benchmark::State& state) {
    const std::string& file = settings_file();
    const settings_files::LineSettings store;
    for (auto _ : state) {
        const settings_files::OptionMap options = store.read_file_noset(file);
        benchmark::DoNotOptimize(options.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(read_options)->Unit(benchmark::kMillisecond);

// What a program does at start-up: a store built on the file.
void load_store(benchmark::State& state) {
    const std::string& file = settings_file();
    for (auto _ : state) {
        settings_files::LineSettings store(file);
        benchmark::DoNotOptimize(store.settings->size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(load_store)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    times_[name] = run.GetAdjustedRealTime();
                    medians_.insert(name);
                }
            } else if (!medians_.contains(name)) {
                times_[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratio() const {
        const auto read = times_.find("read_bytes");
        if (read == times_.end() || read->second <= 0) {
            return;
        }
        for (const char* name : {"read_options", "load_store"}) {
            const auto other = times_.find(name);
            if (other != times_.end()) {
                std::printf("%s of %d options takes %.1f times reading their bytes%s\n", name, option_count,
                            other->second / read->second,
                            medians_.contains(name) && medians_.contains("read_bytes") ? " (medians)" : "");
            }
        }
    }

private:
    // Each benchmark's time: the median of its repetitions once that is known, else its run.
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio();
    benchmark::Shutdown();
    return 0;
}
