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

ScopedFolderQuery::ScopedFolderQuery(FolderQuery query)
    : previous_(std::exchange(active_query(), std::move(query))) {}

ScopedFolderQuery::~ScopedFolderQuery() {
    active_query() = std::move(previous_);
}

}  // namespace win_folders
