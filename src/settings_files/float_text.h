#pragma once

#include <string>

namespace settings_files {

// The shortest decimal text that reads back to the same double, in the form settings files
// and messages use: fixed notation for exponents -4 to 15 with ".0" added to whole numbers
// ("2.0", "0.0001", "1000000000000000.0"), otherwise a mantissa and a signed exponent of at
// least two digits ("1e+16", "1e-05", "1.5e-07"); "inf", "-inf" and "nan" for the rest.
std::string float_text(double number);

}  // namespace settings_files
