/*
 * Turns a source id into a single MQTT topic level by replacing separators, wildcards, blanks and
 * control bytes with "_".
 */
#include "publish/device_id.h"

std::string publishedDeviceId(std::string_view id) {
    std::string out;
    for (const char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        const bool special = c == '/' || c == '+' || c == '#' || byte <= 0x20 || byte == 0x7f;
        // Specials before the first kept byte are dropped rather than replaced, so "/dev/x" gives
        // "dev_x"; a literal leading "_" stays.
        if (special && out.empty()) continue;
        out.push_back(special ? '_' : c);
    }
    return out.empty() ? std::string("meter") : out;
}
