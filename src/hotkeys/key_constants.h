#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace hotkeys {

// Name to code, looked up by exact text.
using NameTable = std::map<std::string, int, std::less<>>;

// The Windows hot-key modifier flags by name: alt 1, control 2, shift 4, win 8.
const std::shared_ptr<const NameTable>& modifiers();

// 122 lower-case key names with their Windows virtual-key codes (1 to 254): the VK_ names
// without the prefix, pageup and pagedown as second names of prior and next, and eight
// punctuation characters of the US layout. No letters, digits, ",", "." or "`".
// Both tables are made once and shared, never copied.
const std::shared_ptr<const NameTable>& keys();

}  // namespace hotkeys
