#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>

/// Resident memory of this process in bytes (Linux: /proc/self/statm); 0 when unknown.
inline double residentBytes() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

/// Starts a new peak of resident memory at what is resident now (Linux: "5" written to
/// /proc/self/clear_refs); false when the system does not allow it.
inline bool resetPeakResident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    const bool written = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && written;
}

/// The highest resident memory of this process since it started or since the last
/// resetPeakResident(), in bytes (VmHWM of /proc/self/status); 0 when unknown. Pages of mapped
/// files count as they are touched.
inline double peakResidentBytes() {
    double bytes = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kib = 0;
        while (std::fgets(line, sizeof line, f) != nullptr) {
            if (std::strncmp(line, "VmHWM:", 6) == 0 && std::sscanf(line + 6, "%ld", &kib) == 1) {
                bytes = static_cast<double>(kib) * 1024.0;
            }
        }
        std::fclose(f);
    }
    return bytes;
}
