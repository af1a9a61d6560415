#include "play_sound/wav_file.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

namespace play_sound_test {
namespace {

constexpr std::uint32_t sample_rate = 44100;
constexpr std::uint16_t bytes_per_sample = 2;

void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

std::string wav_bytes(int milliseconds) {
    const auto samples = static_cast<std::uint32_t>(std::int64_t{sample_rate} * milliseconds / 1000);
    const std::uint32_t data_bytes = samples * bytes_per_sample;
    std::string out = "RIFF";
    put_le(out, 36 + data_bytes, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);  // size of the PCM format block
    put_le(out, 1, 2);   // PCM
    put_le(out, 1, 2);   // mono
    put_le(out, sample_rate, 4);
    put_le(out, sample_rate * bytes_per_sample, 4);
    put_le(out, bytes_per_sample, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, data_bytes, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double tone = 2000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / sample_rate);
        put_le(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(tone)) & 0xFFFF, 2);
    }
    return out;
}

void write_wav(const std::filesystem::path& file, int milliseconds) {
    const std::string bytes = wav_bytes(milliseconds);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace play_sound_test
