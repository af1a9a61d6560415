#pragma once

#include <sys/stat.h>

#include <string>

// The copy of a file's old content that a save writing the file in place keeps beside it
// (".<name>.kept", pending_names.h) until the new content is on disk. Only a file that is a mount
// point of its own is ever written in place, under its lock (file_lock_linux.h), so a copy found
// beside such a file while nobody holds the lock was left by a save that died: it is put back
// into the file before anything reads the file. A copy beside any other file, or one that is not
// plausibly a save's own, means nothing: anybody who may write in the folder could have made it.
namespace settings_files {

// Whether the open file is a mount point of its own, as a file a container gets from its host:
// no rename can replace it, so a save writes it in place. `target` is its path, links resolved.
bool is_own_mount_point(int file, const std::string& target);

// The path of the kept copy of the file at `target`, a path with its links resolved.
std::string kept_copy_path(const std::string& target);

// The kept copy of the file at `target`, opened for reading, when it is plausibly a save's own: a
// regular file with one link, of the file's owner, that neither its group nor others may write,
// in a folder where nobody else could have put it (the owner's or root's, writable by nobody else
// or sticky), beside a file whose owner is surely no one outside the user namespace. -1 for any
// other, and when there is none. Such a copy that cannot be opened fails with common::OSError
// naming it: the file beside it may hold half a save.
int open_kept_copy(const std::string& target, const struct stat& file);

// Writes the whole content of the open file into a new kept copy, synced, which takes the copy's
// name whatever held it. The copy is the file's owner's where the saver may give it away,
// readable as the file is and writable by its owner alone, with the file's times. Answers a
// descriptor reading the copy, for the saver to restore the file from if its write fails.
int make_kept_copy(int file, const struct stat& file_status, const std::string& target, const std::string& shown_path);

// Removes the kept copy once the file holds a whole content. A copy that cannot be removed is
// made writable by its group, so that no load takes it for a save's own and puts it back, and the
// failure is only logged: the file has lost nothing. Answers "" then, and the reason the copy
// could not be removed when it could not be made writable either: it still counts as a save's.
std::string remove_kept_copy(const std::string& target);

// With the file's lock held exclusively on `file`, open for reading and writing: puts the
// content of a copy that a dead save left back into the file, unless the file holds it already,
// and removes the copy; answers -1. Nothing happens without such a copy. A copy that this user may
// not remove is not put back, since it would stay and be put back again over every later save:
// then nothing is written, and the copy is answered, open for reading.
int resolve_left_copy(int file, const struct stat& file_status, const std::string& target,
                      const std::string& shown_path);

}  // namespace settings_files
