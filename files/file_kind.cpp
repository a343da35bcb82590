/*
 * Turns a stat mode that is not a regular file into the text shown to the user: a directory gets
 * its own wording, and any other mode names its kind.
 */
#include "files/file_kind.h"

#include <sys/stat.h>

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

}  // namespace

std::string notRegularFile(mode_t mode) {
    if (S_ISDIR(mode)) return "Is a directory";
    return std::string("Not a regular file but ") + kindOf(mode);
}
