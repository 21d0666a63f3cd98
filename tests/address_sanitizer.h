// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// True in a build with AddressSanitizer, which reserves its shadow memory up front: a test that
/// lowers the address-space limit cannot run there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool underAddressSanitizer = true;
#else
inline constexpr bool underAddressSanitizer = false;
#endif
#else
inline constexpr bool underAddressSanitizer = false;
#endif
