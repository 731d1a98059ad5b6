#include "calendar/banner.h"

namespace {

constexpr char kBanner[] = "velmora 1.2 - agenda e calendario perpetuo";

constexpr uint32_t fnv1a(std::string_view text) {
    uint32_t h = 2166136261u;
    for (char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

constexpr uint32_t kBannerSum = fnv1a(kBanner);

}  // namespace

const char* bannerLine() {
    return kBanner;
}

uint32_t bannerChecksum(std::string_view text) {
    return fnv1a(text);
}

bool bannerIntact() {
    // Read the text as it stands in the program's image, not as the compiler knows it.
    const volatile char* p = kBanner;
    char copy[sizeof kBanner];
    for (size_t i = 0; i < sizeof kBanner; ++i) copy[i] = p[i];
    return copy[sizeof kBanner - 1] == '\0' &&
           bannerChecksum(std::string_view(copy, sizeof kBanner - 1)) == kBannerSum;
}
