/*
 * Builds small WAV files for the player tests and reads samples back out of such files. The bytes
 * are put together in a string first and written to disk in one go, so tests can have them with or
 * without a file. Writer and reader share the sample rate and the little-endian helpers. The
 * reader walks the chunks rather than counting on a 44-byte header, so extra chunks before the
 * samples do no harm.
 */
#include "play_sound/wav_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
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

std::uint32_t get_le(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and
        // overwrite the higher bits.
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

}  // namespace

std::string wav_bytes(int milliseconds) {
    // Multiplied in 64 bits: in 32, a sound of about 49 seconds would already overflow an int. 60
    // ms gives 2646 samples, 5292 bytes.
    const auto samples = static_cast<std::uint32_t>(std::int64_t{sample_rate} * milliseconds / 1000);
    const std::uint32_t data_bytes = samples * bytes_per_sample;
    std::string out = "RIFF";
    // The RIFF length leaves out its own 8 bytes of name and length: 44 - 8 = 36.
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

std::vector<std::int16_t> wav_samples(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << file << " is no WAV file";
        return {};
    }
    // Samples count only after a format block that fits; a data chunk ahead of it is passed over.
    bool format_known = false;
    // Chunks follow the RIFF header, each a name, a length and that many bytes, padded to even.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string name = bytes.substr(at, 4);
        const std::size_t length = get_le(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (body + length > bytes.size()) {
            break;
        }
        if (name == "fmt " && length >= 16) {
            format_known = get_le(bytes, body, 2) == 1 && get_le(bytes, body + 2, 2) == 1 &&
                           get_le(bytes, body + 4, 4) == sample_rate && get_le(bytes, body + 14, 2) == 16;
        } else if (name == "data" && format_known) {
            std::vector<std::int16_t> samples;
            // An odd last byte is dropped, being half a sample.
            for (std::size_t i = 0; i + 1 < length; i += bytes_per_sample) {
                samples.push_back(static_cast<std::int16_t>(get_le(bytes, body + i, 2)));
            }
            return samples;
        }
        at = body + length + length % 2;
    }
    ADD_FAILURE() << file << " holds no 16-bit PCM mono 44.1 kHz samples";
    return {};
}

}  // namespace play_sound_test
