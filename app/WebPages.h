// The web pages of the maker that the panel's link buttons open, and the
// captions of the three buttons in "Internet Pages:". The host is the
// reserved example domain until the real pages exist.
#pragma once

namespace vx::webpages {

inline constexpr const char* kHomeCaption = "Home page";
inline constexpr const char* kHomeAddress = "https://www.example.com/vexplo";
inline constexpr const char* kGalleryCaption = "Gallery";
inline constexpr const char* kGalleryAddress = "https://www.example.com/vexplo-gallery";
inline constexpr const char* kContactCaption = "Write to us";
inline constexpr const char* kContactAddress = "https://www.example.com/vexplo-contact";
inline constexpr const char* kHelpAddress = "https://www.example.com/vexplo-hlp";
inline constexpr const char* kDownloadAddress = "https://www.example.com/vexplo-new";

}  // namespace vx::webpages
