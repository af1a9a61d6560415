/*
 * Pairs each listed CSIDL name with its macro value from the shell's header.
 */
#include "win_folders/shell_csidl_values.h"

#include <windows.h>

#include <shlobj.h>

std::map<std::string, int> shell_header_csidl_values() {
// #name keeps the name as text, while the second use expands to the number.
#define BRENVIK_SHELL_VALUE(name) {#name, name},
    return {BRENVIK_CSIDL_NAMES(BRENVIK_SHELL_VALUE)};
#undef BRENVIK_SHELL_VALUE
}
