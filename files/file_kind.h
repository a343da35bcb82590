#pragma once

#include <sys/types.h>

#include <string>

/// Why a file of this mode is not one the program reads or replaces: "Is a directory", or "Not
/// a regular file but a FIFO" (a character device, a block device, a socket, a special file).
std::string notRegularFile(mode_t mode);
