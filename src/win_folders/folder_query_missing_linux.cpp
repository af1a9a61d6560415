/*
 * Lets the program link without a shell: asking for a folder throws before the buffer is touched.
 */
#include "common/error.h"
#include "win_folders/folder_query.h"

namespace win_folders {

std::int32_t query_shell_folder(int, char16_t*) {
    throw common::ImportError("The Windows special folders exist only on Windows");
}

}  // namespace win_folders
