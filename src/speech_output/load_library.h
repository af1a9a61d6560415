#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/scoped_override.h"
#include "speech_output/client_library.h"

// The root of the speech output: where the screen readers' client libraries lie.
namespace speech_output {

// Finds and loads a client library by file name. The packaged program looks in
// <program folder>/speech_output/lib, then <program folder>/lib/speech_output/lib; when the
// file is in neither, the first is tried all the same, so the failure names it.
// ClientLibraryNotFoundError or ClientLibraryLoadError; nothing is caught.
std::shared_ptr<ClientLibrary> load_library(const std::string& libname, bool cdll = false);

// For tests: makes load_library answer `open(libname, cdll)` while alive, in place of finding and
// loading a file, so a back end can be built over a recording library. Nests like a scope.
class ScopedClientLibraryOpener : public common::ScopedOverride<ScopedClientLibraryOpener*> {
public:
    using Opener = std::function<std::shared_ptr<ClientLibrary>(const std::string& libname, bool cdll)>;
    explicit ScopedClientLibraryOpener(Opener open);

    std::shared_ptr<ClientLibrary> open(const std::string& libname, bool cdll) const { return open_(libname, cdll); }

private:
    Opener open_;
};

// The file load_library would load for `libname`, found as above.
std::string find_library_file(const std::string& libname);

// For packaging: on Windows one pair, the destination "speech_output/lib" below the program's
// folder and the DLLs of this package's own lib folder; elsewhere nothing.
std::vector<std::pair<std::string, std::vector<std::string>>> find_datafiles();

// The files of `folder` whose extension is ".dll" in any letter case, in listing order; empty
// when the folder cannot be listed.
std::vector<std::string> client_library_files(const std::string& folder);

}  // namespace speech_output
