#pragma once

// The platform and edition identifiers that the edition selectors fire, in the order of the
// typed selectors (VersionCheckerNG moves the first one behind the seventeenth). The table
// host names one of four of them: iphone_qp, iphone_vn, ipad_qp, ipad_vn (places 9 to 12).

namespace VersionCheckerIds {

constexpr int count = 48;

// clang-format off
constexpr const char* ids[count] = {
    "osx_qp", "osx_vn", "win_qp", "win_vn", "steam_qp", "steam_vn", "android_qp", "android_vn",
    "iphone_qp", "iphone_vn", "ipad_qp", "ipad_vn", "tegra_qp", "tegra_vn", "win8_qp", "win8_vn",
    "wp8_qp", "wp8_vn", "win10_qp", "win10_vn",
    "xbox360_mok", "xbox360_mok2", "xone_mok2", "ps3_mok", "ps3_mok2", "ps4_mok2", "psp2_mok2", "ctr_mok",
    "wiiu_mok2",
    "xbox360_tessal", "xone_tessal", "ps3_tessal", "ps4_tessal", "psp2_tessal", "wiiu_tessal", "ctr_tessal",
    "steam_tessal", "win_tessal", "osx_tessal", "android_tessal", "iphone_tessal", "ipad_tessal",
    "tegra_tessal",
    "linux_solo", "web_solo", "ps3_tessal_disc", "xbox360_tessal_disc", "vn_free",
};
// clang-format on

// The identifier at a signal index of VersionCheckerNG: the typed order with the first one
// moved to index 17.
constexpr const char* NGOrder(int index) {
    return index < 17 ? ids[index + 1] : index == 17 ? ids[0] : ids[index];
}

} // namespace VersionCheckerIds
