/*
 * Fixes the system text format at UTF-8 with LF.
 */
#include "settings_files/file_text.h"

namespace settings_files {

TextFileFormat system_text_format() {
    return TextFileFormat{&utf8_codec(), "\n"};
}

}  // namespace settings_files
