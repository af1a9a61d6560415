#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The names of the temporary files that pending files write before they take their target's
// place: ".<target's name>.tmp<process id>-<16 hex digits>", in the target's folder. A kill
// between naming one and renaming it leaves the file behind; the name tells a later save whose it
// was. The digits come from the system's random source: a name nobody can foretell is a name
// nobody can plant beforehand to make every save fail.
namespace settings_files {

// What every temporary file's name of the target begins with: ".<target's name>.tmp".
std::string temporary_stem(std::string_view target_name);
// The temporary file's name (without a folder) for the target's file name; `unique` is drawn
// anew for each try (unpredictable_number()).
std::string temporary_name(std::string_view target_name, unsigned long process, std::uint64_t unique);
// The process id in the name of one of the target's temporary files; nothing for any other name.
std::optional<unsigned long> temporary_writer(std::string_view entry, std::string_view target_name);

// The name (without a folder) of the copy of a file's old content that a save writing the file
// in place keeps beside it until the new content is on disk: ".<target's name>.kept". While it
// stands, the file may hold a part of a document, and loads read the copy instead.
std::string kept_copy_name(std::string_view target_name);

// A number from the system's random source, one file per platform (unpredictable_number_*.cpp).
std::uint64_t unpredictable_number();

}  // namespace settings_files
