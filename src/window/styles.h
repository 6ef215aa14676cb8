#pragma once

#include <cstdint>

namespace tilomat {

// Window style bits, with the values the rest of the program passes to create. Only the bits that
// change what a window looks like or how it behaves here are named.
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsClipSiblings = 0x04000000;
constexpr uint32_t kWsClipChildren = 0x02000000;
constexpr uint32_t kWsCaption = 0x00C00000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsThickFrame = 0x00040000;
constexpr uint32_t kWsMinimizeBox = 0x00020000;
constexpr uint32_t kWsMaximizeBox = 0x00010000;
constexpr uint32_t kWsOverlappedWindow = 0x00CF0000;
// On controls the maximise-box bit means "reached with Tab".
constexpr uint32_t kWsTabStop = 0x00010000;

constexpr uint32_t kWsExDlgModalFrame = 0x00000001;

// Control style bits of our own, in the low word where the window bits never reach.
constexpr uint32_t kAutoCheck = 0x0001;    // a check box that flips itself when clicked
constexpr uint32_t kCentredText = 0x0002;  // text centred in a static or an edit
constexpr uint32_t kDigitsOnly = 0x2000;   // an edit that takes only digits from the keyboard

// x or y of create: centre the window on the screen.
constexpr int32_t kUseDefault = INT32_MIN;

}  // namespace tilomat
