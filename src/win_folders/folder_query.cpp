/*
 * Sends a folder query to the active override, or to the shell when the stored function is empty,
 * as it is until a ScopedFolderQuery sets one.
 */
#include "win_folders/folder_query.h"

#include <utility>

namespace win_folders {
namespace {

FolderQuery& active_query() {
    static FolderQuery query;
    return query;
}

}  // namespace

std::int32_t query_folder(int csidl, char16_t* buffer) {
    if (const FolderQuery& query = active_query()) {
        return query(csidl, buffer);
    }
    return query_shell_folder(csidl, buffer);
}

ScopedFolderQuery::ScopedFolderQuery(FolderQuery query) : ScopedOverride(active_query(), std::move(query)) {}

}  // namespace win_folders
