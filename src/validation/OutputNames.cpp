/*
 * Checks output base names and repairs refused ones so every output lands in the working folder
 * under a plain name. IsSafeOutputBaseName tests the length, the first byte and each byte;
 * SafeOutputBaseName tries the wanted name, then the input's last path component, then that
 * component repaired byte by byte.
 */
#include "validation/OutputNames.h"

#include <cstdlib>

namespace {

bool allowed_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '_' || c == '-';
}

std::string last_component(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsSafeOutputBaseName(const std::string& name) {
    if (name.empty() || name.size() > kMaxOutputBaseName) return false;
    if (name[0] == '.' || name[0] == '-') return false;
    for (unsigned char c : name) {
        if (!allowed_byte(c)) return false;
    }
    return true;
}

std::string SafeOutputBaseName(const std::string& wanted, const std::string& input_name) {
    if (IsSafeOutputBaseName(wanted)) return wanted;
    const std::string own = last_component(input_name);
    if (IsSafeOutputBaseName(own)) return own;
    std::string made = own.substr(0, kMaxOutputBaseName);
    for (char& c : made) {
        if (!allowed_byte(static_cast<unsigned char>(c))) c = '_';
    }
    // For example, input "/data/.x y" gives own ".x y", which is refused; the space becomes "_"
    // and the leading "." too, giving "_x_y".
    if (!made.empty() && (made[0] == '.' || made[0] == '-')) made[0] = '_';
    // An input name ending in "/" leaves own empty, so "entry" is used.
    return made.empty() ? std::string("entry") : made;
}
